#pragma once
// The information log: every message the runtime and the game write, with a
// level. Tests capture it with LogCapture; the apps print it.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string text;
};

void LogInfo(std::string_view text);                  // ordinary message
void LogWarning(std::string_view text);               // something looks wrong, work goes on
void LogError(std::string_view text);                 // a fault; the operation returned
void LogWrite(LogLevel level, std::string_view text); // any level

using LogSink = std::function<void(const LogEntry&)>;

// Where messages go when nothing captures them (stderr by default; nullptr
// silences them). Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// Collects every message written while it lives (from any thread); nested
// captures each see everything. Messages still reach the sink.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;                       // in order written
  bool Contains(std::string_view text) const;                  // any entry containing text
  bool Contains(LogLevel level, std::string_view text) const;  // of that level
  int Count(std::string_view text) const;                      // entries containing text
  int CountLevel(LogLevel level) const;                        // entries of that level
  void Clear();

 private:
  friend void LogWrite(LogLevel, std::string_view);
  void Add(const LogEntry& entry);
  mutable std::mutex _mutex;
  std::vector<LogEntry> _entries;
};

}  // namespace engine
