#pragma once
// A private, throw-away PostgreSQL server for one test program: a cluster in
// a fresh temporary folder, listening only on a unix socket in that folder
// (no TCP, so no port can clash with another build), stopped and removed by
// the destructor. As root it runs as the "postgres" user, since the server
// refuses to run as root. Start() says why it could not start; a test that
// needs the server fails with that reason, it is never skipped.

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kelvorn::testing {

class PgServer {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

  // durable: the server syncs its writes to disk as a real one does (for
  // write-rate figures); tests leave it off, a test cluster need not survive
  // a power cut.
  explicit PgServer(bool durable = false) : _durable(durable) {}
  ~PgServer() {
    Stop();
    if (!_dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(_dir, ec);
    }
  }
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // Makes the cluster and starts it; an empty string on success, else the reason.
  std::string Start() {
    if (!std::filesystem::exists(std::string(kBin) + "/initdb"))
      return std::string("PostgreSQL 15 is not installed (no ") + kBin + "/initdb); scripts/setup installs it";
    char pattern[] = "/tmp/kelvorn-pg-XXXXXX";
    if (!mkdtemp(pattern)) return "cannot make a temporary folder";
    _dir = pattern;
    if (geteuid() == 0) {
      const passwd* pw = getpwnam("postgres");
      if (!pw) return "running as root and there is no \"postgres\" user to run the server as";
      if (chown(_dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) return "cannot hand the folder to the postgres user";
      _asUser = "postgres";
    }
    if (std::string why = Run({std::string(kBin) + "/initdb", "-D", _dir + "/data", "-A", "trust", "--no-sync", "-U",
                               "kelvorn", "-E", "UTF8", "--locale=C"});
        !why.empty())
      return "initdb failed: " + why;
    return StartAgain();
  }

  // Starts the stopped cluster again (after StopNow).
  std::string StartAgain() {
    const std::string options = std::string(_durable ? "" : "-F ") + "-k " + _dir + " -c listen_addresses= -p 5432";
    std::string why = Run({std::string(kBin) + "/pg_ctl", "-D", _dir + "/data", "-l", _dir + "/server.log", "-w", "-t",
                           "60", "-o", options, "start"});
    if (!why.empty()) return "pg_ctl start failed: " + why + "\n" + ServerLog();
    _running = true;
    return "";
  }

  // Stops the server, cutting every connection.
  void Stop() { StopIn("fast"); }

  // Kills the server as a crash or a pulled cable would: no backend finishes
  // what it was doing. A fast stop lets a backend whose lock was just freed
  // by a dying neighbour commit before it dies, so a write "in the middle"
  // may or may not land.
  void StopNow() { StopIn("immediate"); }

  // A libpq key/value setting for a fresh database of this cluster.
  std::string Connection(const std::string& database = "postgres") const {
    return "host=" + _dir + " port=5432 user=kelvorn dbname=" + database;
  }
  const std::string& folder() const { return _dir; }
  bool running() const { return _running; }

  std::string ServerLog() const {
    std::ifstream in(_dir + "/server.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  // Runs a program without a shell (as the postgres user when root); "" when
  // it exited 0, else what it printed.
  std::string Run(std::vector<std::string> args) {
    if (!_asUser.empty()) args.insert(args.begin(), {"/usr/sbin/runuser", "-u", _asUser, "--"});
    const std::string out = _dir + "/command.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "cannot start " + args[0];
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return args[_asUser.empty() ? 0 : 4] + " exited " + std::to_string(WEXITSTATUS(status)) + ": " + s.str();
  }

  void StopIn(const char* mode) {
    if (!_running) return;
    Run({std::string(kBin) + "/pg_ctl", "-D", _dir + "/data", "-w", "-t", "60", "-m", mode, "stop"});
    _running = false;
  }

  bool _durable = false;
  std::string _dir;
  std::string _asUser;
  bool _running = false;
};

}  // namespace kelvorn::testing
