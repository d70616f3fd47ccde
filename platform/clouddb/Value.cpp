/*
 * Turns a stored value into readable text and names its kind. ToText visits the variant with one
 * overload per alternative, so a kind without one does not compile, while KindName looks the
 * variant's index up in a table.
 */
#include "platform/clouddb/Value.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/clouddb/Codec.h"

namespace platform::clouddb {

std::string ToText(const Value& value) {
  struct Visit {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int32_t i) const { return std::to_string(i); }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    // The stream's default precision is six significant digits: 1234567.0 becomes 1.23457e+06, so
    // the text need not read back as the same double.
    std::string operator()(double d) const {
      std::ostringstream s;
      s << d;
      return s.str();
    }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Timestamp& t) const {
      using namespace std::chrono;
      const sys_time<milliseconds> at{milliseconds{t.unixMs}};
      // floor goes to the earlier day even before 1970, so the time of day is never negative:
      // unixMs -1 gives 1969-12-31T23:59:59.999Z.
      const auto day = floor<days>(at);
      const year_month_day ymd{day};
      const hh_mm_ss hms{at - day};
      char buf[64];
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                    static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                    static_cast<int>(hms.seconds().count()), static_cast<int>(hms.subseconds().count()));
      return buf;
    }
    std::string operator()(const Bytes& b) const {
      return Hex(std::string_view(reinterpret_cast<const char*>(b.data.data()), b.data.size()));
    }
  };
  return std::visit(Visit{}, value);
}

const char* KindName(const Value& value) {
  // In the order of the variant's alternatives: index 3 is std::int64_t and so "int64".
  static constexpr const char* kNames[] = {"null", "bool", "int32", "int64", "double", "string", "timestamp", "bytes"};
  return kNames[value.index()];
}

}  // namespace platform::clouddb
