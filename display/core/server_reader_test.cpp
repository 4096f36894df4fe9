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
      {"a blank before the brace is the relay's protocol",
       {{" {\"class\":\"VERSION\"}\r\n"}},
       {"0     ", "|"},
       Protocol::kRelayLines},
      {"each connection tells anew: relay, then gpsd, then relay",
       {{"101 Fixrelay 0.72 ready.\r\n"},
        {std::string(kVersion) + "\r\n"},
        {"199 Fixrelay 0.72 closing. Good bye.\r\n"}},
       {"101 Fixrelay 0.72 ready.  ", "|", "send " + watch, "0     ", "|",
        "199 Fixrelay 0.72 closing. Good bye.", "|"},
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
    EXPECT_EQ(reader.GetProtocol(), c.protocol);
  }
}

// An unfinished line outlives its connection: its first byte tells the
// protocol of the next.
TEST(ServerReaderTest, UnfinishedLineCarriesOver) {
  ServerReader reader;
  EXPECT_EQ(Feed(reader, {{"200 1234"}, {"56 E8.1 N50.1 12 7\r\n"}}),
            (std::vector<std::string>{"|", "200 123456 E8.1 N50.1 12 7", "|"}));
  EXPECT_EQ(reader.GetProtocol(), Protocol::kRelayLines);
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
      EXPECT_LE(reader.Lines().ReceiveBuffer().size(), LineAssembler::kReceiveBufferCap + chunk.size());
    }
    const std::vector<std::string> lines = reader.Append(std::string("\r\n") + "x\r\n");
    EXPECT_EQ(lines, std::vector<std::string>{"x"});
  }
}

}  // namespace
}  // namespace display
