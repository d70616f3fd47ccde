// The shared store in the browser build: libpq cannot run in a page (no
// sockets), so every request fails with one clear message and the game's
// ranking shows that the shared ranking cannot be reached. The local store
// (SQLite) works as on the desktop.

#include "platform/clouddb/PostgresBackend.h"

namespace platform::clouddb {
namespace {

[[noreturn]] void NotInTheBrowser(const char* what) {
  throw DbError(std::string(what) + ": the shared PostgreSQL ranking is not available in the browser");
}

}  // namespace

PostgresBackend::PostgresBackend(std::string connection) : _connection(std::move(connection)) {}
PostgresBackend::~PostgresBackend() = default;

void PostgresBackend::Migrate() { NotInTheBrowser("preparing the shared store"); }
void PostgresBackend::Set(const std::string&, const Document&) { NotInTheBrowser("saving"); }
void PostgresBackend::SetAll(const std::string&, const std::vector<Document>&) { NotInTheBrowser("saving"); }
std::optional<Document> PostgresBackend::Get(const std::string&, const std::string&) { NotInTheBrowser("reading"); }
std::vector<Document> PostgresBackend::Run(const QueryRequest&) { NotInTheBrowser("querying"); }

}  // namespace platform::clouddb
