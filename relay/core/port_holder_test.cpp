/*
 * Checks the lookup of a port's holder against a made-up process folder and against the real
 * /proc, and the wording of the hint by itself. FakeProc lays out the parts that ListeningProcess
 * reads: the two TCP tables, and for each process a comm file and descriptor links. A lookup case
 * writes both tables and the same two processes, then passes the folder's path in place of /proc.
 * The hint cases build their PortHolder values directly and touch no files.
 */
#include "relay/core/port_holder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/core/testing/temp_folder.h"

namespace relay {
namespace {

namespace fs = std::filesystem;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// The lookup drops a table's first line unread, so without this header it would lose the socket's
// row.
constexpr char kTcpHeader[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A table line: local port `port` (hex in the file), state `state`, `inode`.
std::string TcpLine(const char* address, uint16_t port, const char* state, const char* inode) {
  // The port is written as four hex digits, so 2947 becomes 0B83, the form that the lookup parses.
  char line[200];
  std::snprintf(line, sizeof line,
                "   0: %s:%04X 00000000:0000 %s 00000000:00000000 00:00000000 00000000   108 "
                "       0 %s 1 0000000000000000 100 0 0 10 0\n",
                address, port, state, inode);
  return line;
}

// A /proc of its own: tables, and processes with a comm and socket descriptors.
class FakeProc {
 public:
  void Table(const char* name, const std::string& lines) {
    WriteBytes(folder_.File("net/" + std::string(name)), kTcpHeader + lines);
  }
  void Process(int pid, const char* comm, const char* socket_inode) {
    const fs::path dir = folder_.path() / std::to_string(pid);
    fs::create_directories(dir / "fd");
    // The real comm ends with a newline too; the lookup has to return the name without it.
    WriteBytes((dir / "comm").string(), std::string(comm) + "\n");
    // A descriptor that is no socket, which the search must not take for a match.
    fs::create_symlink("/dev/null", dir / "fd" / "0");
    // The target need not exist: the lookup reads the link's text and does not follow it.
    fs::create_symlink("socket:[" + std::string(socket_inode) + "]", dir / "fd" / "3");
  }
  std::string path() const { return folder_.path().string(); }
  // Makes net first, so that Table has a folder to write into.
  FakeProc() { fs::create_directories(folder_.path() / "net"); }

 private:
  TempFolder folder_;
};

TEST(PortHolderTest, FindsTheProcessOfTheListeningSocket) {
  struct Case {
    const char* name;
    std::string tcp, tcp6;
    uint16_t port;
    int expected_pid;  // 0: none
  };
  // The inodes tie the rows to the processes made below: 5001 belongs to 42 and 5002 to 43. Inode
  // 6000 belongs to neither, so that listener is found in the table but has no holder.
  const Case cases[] = {
      {"IPv4 listener", TcpLine("0100007F", 2947, "0A", "5001"), "", 2947, 42},
      {"IPv6 listener only", "",
       TcpLine("00000000000000000000000001000000", 2947, "0A", "5002"), 2947, 43},
      {"a connection on the port is no listener", TcpLine("0100007F", 2947, "01", "5001"), "",
       2947, 0},
      {"another port", TcpLine("0100007F", 2948, "0A", "5001"), "", 2947, 0},
      {"a listener no visible process holds", TcpLine("0100007F", 2947, "0A", "6000"), "", 2947, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProc proc;
    proc.Table("tcp", c.tcp);
    proc.Table("tcp6", c.tcp6);
    proc.Process(42, "gpsd", "5001");
    proc.Process(43, "systemd", "5002");
    const std::optional<PortHolder> holder = ListeningProcess(c.port, proc.path());
    if (c.expected_pid == 0) {
      EXPECT_FALSE(holder.has_value());
    } else {
      ASSERT_TRUE(holder.has_value());
      EXPECT_EQ(holder->pid, c.expected_pid);
      EXPECT_EQ(holder->program, c.expected_pid == 42 ? "gpsd" : "systemd");
    }
  }
}

// The real /proc: this test's own listening socket is found, with its name.
TEST(PortHolderTest, FindsThisProcessInTheRealProc) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // The port stays 0, so bind lets the kernel choose a free one and getsockname below tells which
  // it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  // Looked up while the socket is still open, since its table row and descriptor link go away when
  // it closes.
  const std::optional<PortHolder> holder = ListeningProcess(ntohs(address.sin_port));
  ::close(fd);
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, ::getpid());
  // The kernel cuts comm to 15 characters, so the expected name comes from there and not from the
  // program's file name.
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  EXPECT_EQ(holder->program, name);
}

TEST(PortHolderTest, HintNamesTheHolderAndGpsdOnItsPort) {
  struct Case {
    uint16_t port;
    std::optional<PortHolder> holder;
    const char* expected;  // "" for no hint
  };
  // The name gpsd decides before the port does, so 5000 gets the same advice as 2947. Process 1 is
  // linked to gpsd.socket on 2947 only, and without a holder only 2947 gives a hint.
  const Case cases[] = {
      {2947, PortHolder{42, "gpsd"},
       "port 2947 is held by gpsd (process 42); stop it with \"systemctl disable --now "
       "gpsd.socket gpsd.service\", or choose another \"ipport\""},
      {5000, PortHolder{42, "gpsd"},
       "port 5000 is held by gpsd (process 42); stop it with \"systemctl disable --now "
       "gpsd.socket gpsd.service\", or choose another \"ipport\""},
      {2947, PortHolder{1, "systemd"},
       "port 2947 is held by systemd for gpsd.socket, which starts gpsd on demand; "
       "\"systemctl disable --now gpsd.socket\" frees it, or choose another \"ipport\""},
      {5000, PortHolder{1, "systemd"}, "port 5000 is held by systemd (process 1)"},
      {2947, PortHolder{77, "nc"}, "port 2947 is held by nc (process 77)"},
      {2947, std::nullopt,
       "port 2947 is gpsd's port too: most likely a gpsd or its gpsd.socket holds it "
       "(\"systemctl disable --now gpsd.socket gpsd.service\" stops both)"},
      {5000, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(TakenPortHint(c.port, c.holder), c.expected);
  }
}

}  // namespace
}  // namespace relay
