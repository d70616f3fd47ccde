/*
 * Sends each message to every registered LogCapture and then to the single sink. One global mutex
 * guards the capture list and the sink, and each capture has its own mutex for its entries, so a
 * test can read them while other threads log.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <iostream>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  LogSink sink = [](const LogEntry& e) {
    std::cerr << "[" << ToString(e.level) << "] " << e.text << '\n';
  };
  std::vector<LogCapture*> captures;
};

// Built on first use, so logging also works from the initializers of other static objects.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string_view ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void LogWrite(LogLevel level, std::string_view text) {
  LogEntry entry{level, std::string(text)};
  auto& s = State();
  // Held until the sink returns, which keeps messages whole and in the same order everywhere. The
  // mutex is not recursive, so a sink must not log or replace the sink itself.
  std::lock_guard lock(s.mutex);
  for (auto* c : s.captures) c->Add(entry);
  if (s.sink) s.sink(entry);
}

void LogInfo(std::string_view text) { LogWrite(LogLevel::Info, text); }
void LogWarning(std::string_view text) { LogWrite(LogLevel::Warning, text); }
void LogError(std::string_view text) { LogWrite(LogLevel::Error, text); }

LogSink SetLogSink(LogSink sink) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // After the swap the parameter holds the old sink, ready to hand back for a later restore.
  std::swap(s.sink, sink);
  return sink;
}

LogCapture::LogCapture() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

// Unregistering takes the same lock as LogWrite, so no write can still be using this capture once
// the destructor body ends.
LogCapture::~LogCapture() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase(s.captures, this);
}

void LogCapture::Add(const LogEntry& entry) {
  std::lock_guard lock(_mutex);
  _entries.push_back(entry);
}

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(_mutex);
  return _entries;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(_mutex);
  return std::any_of(_entries.begin(), _entries.end(), [&](const LogEntry& e) {
    return e.level == level && e.text.find(text) != std::string::npos;
  });
}

// Counts entries, not occurrences: a text found twice in one message adds one.
int LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(_mutex);
  return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [&](const LogEntry& e) {
    return e.text.find(text) != std::string::npos;
  }));
}

int LogCapture::CountLevel(LogLevel level) const {
  std::lock_guard lock(_mutex);
  return static_cast<int>(std::count_if(_entries.begin(), _entries.end(),
                                        [&](const LogEntry& e) { return e.level == level; }));
}

void LogCapture::Clear() {
  std::lock_guard lock(_mutex);
  _entries.clear();
}

}  // namespace engine
