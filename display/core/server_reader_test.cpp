#include "display/core/server_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace display {
namespace {

using Protocol = ServerReader::Protocol;

constexpr char kVersion[] = R"({"class":"VERSION","release":"3.22","proto_major":3,"proto_minor":14})";
constexpr char kTpv[] = R"({"class":"TPV","mode":3,"time":"2015-04-23T10:21:28.000Z","lat":51.484372,"lon":6.538183,"speed":3.1})";

// Feeds each connection's reads in turn. Events: "send <reply>" when there
// is one to send, then per line the record it gives in the relay's line
// form, or "ignored"; "|" after each connection.
std::vector<std::string> Feed(ServerReader& reader,
                              const std::vector<std::vector<std::string>>& connections) {
  std::vector<std::string> events;
  for (const std::vector<std::string>& reads : connections) {
    reader.ConnectionOpened();
    for (const std::string& read : reads) {
      const std::vector<std::string> lines = reader.Append(read);
      if (const std::string reply = reader.TakeReply(); !reply.empty()) {
        events.push_back("send " + reply);
      }
      for (const std::string& line : lines) {
        const std::optional<relay_link::Record> record = reader.ReadLine(line);
        events.push_back(record ? relay_link::RecordLine(*record) : "ignored");
      }
    }
    events.emplace_back("|");
  }
  return events;
}

TEST(ServerReaderTest, FirstLineTellsTheProtocol) {
  const std::string watch(kWatchCommand);
  const std::string tpv_record = "200 102128 E6.53818 N51.48437 11 0";
  struct ProtocolCase {
    const char* name;
    std::vector<std::vector<std::string>> connections;
    std::vector<std::string> events;
    Protocol protocol;  // at the end
  };
  const ProtocolCase cases[] = {
      {"the relay: nothing sent, every line a record",
       {{"101 Fixrelay 0.72 ready.\r\n200 1 E8.1 N50.1 3 7\r\n"}},
       {"101 Fixrelay 0.72 ready.  ", "200 1 E8.1 N50.1 3 7", "|"},
       Protocol::kRelayLines},
      {"gpsd: WATCH sent once, on the first byte",
       {{"{", std::string(kVersion + 1) + "\r\n", std::string(kTpv) + "\r\n"}},
       {"send " + watch, "0     ", tpv_record, "|"},
       Protocol::kGpsdJson},
      {"JSON lines ending in LF alone",
       {{std::string(kVersion) + "\n" + kTpv + "\n"}},
       {"send " + watch, "0     ", tpv_record, "|"},
       Protocol::kGpsdJson},
      {"a JSON object split across reads",
       {{std::string(kVersion) + "\r\n{\"class\":\"TPV\",\"mo", "de\":1}\r", "\n"}},
       {"send " + watch, "0     ", "501     0", "|"},
       Protocol::kGpsdJson},
      {"what JSON does not know is ignored",
       {{std::string(kVersion) + "\r\n{\"class\":\"DEVICES\"}\r\n200 1 E8.1 N50.1 3 7\r\n"}},
       {"send " + watch, "0     ", "ignored", "ignored", "|"},
       Protocol::kGpsdJson},
      {"a blank before the brace: neither protocol",
       {{" {\"class\":\"VERSION\"}\r\n"}},
       {"ignored", "|"},
       Protocol::kNoPositionServer},
      {"each connection tells anew: relay, then gpsd, then relay",
       {{"101 Fixrelay 0.72 ready.\r\n"},
        {std::string(kVersion) + "\r\n"},
        {"102 Fixrelay 0.72 ready.\r\n199 Fixrelay 0.72 closing. Good bye.\r\n"}},
       {"101 Fixrelay 0.72 ready.  ", "|", "send " + watch, "0     ", "|",
        "102 Fixrelay 0.72 ready.  ", "199 Fixrelay 0.72 closing. Good bye.", "|"},
       Protocol::kRelayLines},
      {"a connection that sends nothing leaves it unknown",
       {{"101 a\r\n"}, {}},
       {"101 a    ", "|", "|"},
       Protocol::kUnknown},
  };
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(c.name);
    ServerReader reader;
    EXPECT_EQ(Feed(reader, c.connections), c.events);
    EXPECT_EQ(reader.protocol(), c.protocol);
  }
}

// The first line of a connection says whether the server is a position
// server at all.
TEST(ServerReaderTest, FirstLineOfEitherProtocolIsTaken) {
  struct FirstLineCase {
    const char* name;
    std::string first_line;
    Protocol protocol;
  };
  const FirstLineCase cases[] = {
      {"the relay's greeting", "101 Fixrelay 0.72 ready.", Protocol::kRelayLines},
      {"its greeting to the tenth client", "110 Fixrelay 0.72 ready.", Protocol::kRelayLines},
      {"its refusal", "150 Fixrelay 0.72 by dovra not ready.", Protocol::kRelayLines},
      {"its greeting in raw mode", "$PDOVR,101,Fixrelay 0.72 ready", Protocol::kRelayLines},
      {"its refusal in raw mode", "$PDOVR,150,Fixrelay 0.72 not ready.", Protocol::kRelayLines},
      {"gpsd's VERSION", kVersion, Protocol::kGpsdJson},
  };
  for (const FirstLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ServerReader reader;
    reader.ConnectionOpened();
    const std::vector<std::string> lines = reader.Append(c.first_line + "\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(reader.ReadLine(lines[0]).has_value());
    EXPECT_EQ(reader.protocol(), c.protocol);
  }
}

TEST(ServerReaderTest, FirstLineOfNeitherProtocolMakesNoPositionServer) {
  const char* const first_lines[] = {
      "HTTP/1.1 400 Bad Request",
      "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3",
      "220 mail.example.org ESMTP",  // three digits, but no relay status
      "",
      "101",
      "100 Fixrelay 0.72 ready.",
      "111 Fixrelay 0.72 ready.",
      "199 Fixrelay 0.72 closing. Good bye.",  // only to clients it greeted
      " 101 Fixrelay 0.72 ready.",
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
      "$PDOVR,1x1,Fixrelay 0.72 ready",
      "200 123456 E8.12345 N50.12345 12 7",  // a record before the greeting
      R"({"class":"TPV","mode":3,"lat":51.5,"lon":6.5})",  // JSON, but VERSION first
      R"({"jsonrpc":"2.0","method":"hello"})",
      "{not json",
  };
  for (const char* first_line : first_lines) {
    SCOPED_TRACE(first_line);
    ServerReader reader;
    reader.ConnectionOpened();
    // Whatever follows in the same read, and later, is not read either.
    const std::vector<std::string> lines =
        reader.Append(std::string(first_line) + "\r\n101 Fixrelay 0.72 ready.\r\n" + kVersion +
                      "\r\n200 1 E8.1 N50.1 3 7");
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_FALSE(reader.ReadLine(line).has_value()) << line;
    EXPECT_EQ(reader.protocol(), Protocol::kNoPositionServer);
    EXPECT_EQ(reader.TakeReply(), "");
    EXPECT_TRUE(reader.Append("\r\n200 1 E8.1 N50.1 3 7\r\n").empty());
    EXPECT_EQ(reader.lines().pending(), "");

    // The next connection starts afresh: nothing of the last reaches it.
    EXPECT_EQ(
        Feed(reader, {{"101 Fixrelay 0.72 ready.\r\n200 1 E8.1 N50.1 3 7\r\n"}}),
        (std::vector<std::string>{"101 Fixrelay 0.72 ready.  ", "200 1 E8.1 N50.1 3 7", "|"}));
    EXPECT_EQ(reader.protocol(), Protocol::kRelayLines);
  }
}

// Only the first line is judged: later ones are read as the protocol reads
// them. The line a connection finishes for the last one is not its first.
TEST(ServerReaderTest, OnlyTheFirstLineBegunOnTheConnectionIsJudged) {
  ServerReader reader;
  EXPECT_EQ(Feed(reader, {{"101 Fixrelay 0.72 ready.\r\nHTTP/1.1 200 OK\r\n"}}),
            (std::vector<std::string>{"101 Fixrelay 0.72 ready.  ", "0 200 OK   ", "|"}));
  EXPECT_EQ(reader.protocol(), Protocol::kRelayLines);

  EXPECT_EQ(Feed(reader, {{"200 1234"}, {"56 E8.1 N50.1 12 7\r\nSSH-2.0-OpenSSH\r\n"}}),
            (std::vector<std::string>{"|", "200 123456 E8.1 N50.1 12 7", "ignored", "|"}));
  EXPECT_EQ(reader.protocol(), Protocol::kNoPositionServer);
}

// An unfinished line outlives its connection: its first byte tells the
// protocol of the next.
TEST(ServerReaderTest, UnfinishedLineCarriesOver) {
  ServerReader reader;
  EXPECT_EQ(Feed(reader, {{"200 1234"}, {"56 E8.1 N50.1 12 7\r\n"}}),
            (std::vector<std::string>{"|", "200 123456 E8.1 N50.1 12 7", "|"}));
  EXPECT_EQ(reader.protocol(), Protocol::kRelayLines);
}

// Whatever a server sends, the reader holds no more than the line cap.
TEST(ServerReaderTest, LongLinesAreDroppedAndMemoryStaysBounded) {
  for (const std::string& first : {std::string(kVersion) + "\r\n", std::string("101 ready\r\n")}) {
    SCOPED_TRACE(first);
    ServerReader reader;
    reader.ConnectionOpened();
    reader.Append(first);
    const std::string chunk(4096, first[0] == '{' ? '[' : '2');
    for (int i = 0; i < 25; ++i) {  // a 100 KB line
      EXPECT_TRUE(reader.Append(chunk).empty());
      EXPECT_LE(reader.lines().pending().size(), ServerReader::kMaxLineLength + 1);
    }
    const std::vector<std::string> lines = reader.Append(std::string("\r\n") + "x\r\n");
    EXPECT_EQ(lines, std::vector<std::string>{"x"});
  }
}

}  // namespace
}  // namespace display
