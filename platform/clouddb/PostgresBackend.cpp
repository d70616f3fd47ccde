#include "platform/clouddb/PostgresBackend.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/clouddb/Codec.h"
#include "platform/clouddb/Schema.h"

namespace platform::clouddb {
namespace {

constexpr Oid kByteaOid = 17;
constexpr Oid kTextOid = 25;
constexpr Oid kInt4Oid = 23;

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::string Trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

bool IsLocalHost(std::string_view host) {
  if (host.empty()) return true;  // the default: a socket on this machine
  // a list of hosts is remote unless every one is local
  std::size_t start = 0;
  while (start <= host.size()) {
    const std::size_t comma = host.find(',', start);
    const std::string_view one = host.substr(start, comma == std::string_view::npos ? host.npos : comma - start);
    const bool local = one.empty() || one[0] == '/' || one[0] == '@' || one == "localhost" || one == "127.0.0.1" ||
                       one == "::1";
    if (!local) return false;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace

PostgresBackend::PostgresBackend(std::string connection) : _connection(std::move(connection)) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(_connection.c_str(), &error);
  if (!options) {
    PQfreemem(error);  // libpq's message may quote the setting
    throw DbError("PostgreSQL: the connection setting cannot be read (a libpq URL or key=value string is expected)");
  }
  std::string host, hostaddr;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val) continue;
    // Every part of the setting is kept out of messages, not only the
    // password: host, user and database name say where a venue's data is.
    // (A value of one or two letters is left, but never a password: hiding
    // every "a" would make the message unreadable.)
    const bool password = std::strcmp(o->keyword, "password") == 0;
    if (*o->val && (password || std::strlen(o->val) >= 3)) _secrets.emplace_back(o->val);
    if (std::strcmp(o->keyword, "host") == 0) host = o->val;
    if (std::strcmp(o->keyword, "hostaddr") == 0) hostaddr = o->val;
  }
  PQconninfoFree(options);
  // longest first, so a value inside another is not left half replaced
  std::sort(_secrets.begin(), _secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  _remote = !(IsLocalHost(host) && IsLocalHost(hostaddr));
}

PostgresBackend::~PostgresBackend() {
  if (_conn) PQfinish(_conn);
}

std::string PostgresBackend::Redacted(std::string message) const {
  for (const std::string& secret : _secrets)
    for (std::size_t at; (at = message.find(secret)) != std::string::npos;) message.replace(at, secret.size(), "•••");
  return message;
}

pg_conn* PostgresBackend::Connection() {
  if (_conn && PQstatus(_conn) == CONNECTION_OK) return _conn;
  if (_conn) {
    PQreset(_conn);  // the server went away: try once more with the same setting
  } else {
    // The setting's own connect_timeout, if any, wins: later keywords override earlier.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "kelvorn", _connection.c_str(), nullptr};
    _conn = PQconnectdbParams(keywords, values, 1);
  }
  if (!_conn) throw DbError("PostgreSQL: out of memory while connecting");
  if (PQstatus(_conn) != CONNECTION_OK)
    throw DbError("PostgreSQL: cannot connect: " + Redacted(Trimmed(PQerrorMessage(_conn))));
  // The messages of a server run in another language would still reach our log readable.
  Result r(PQexec(_conn, "SET client_encoding TO 'UTF8'"), PQclear);
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
    throw DbError("PostgreSQL: cannot set the encoding: " + Redacted(Trimmed(PQerrorMessage(_conn))));
  return _conn;
}

void PostgresBackend::Exec(const char* sql, const char* what) {
  Result r(PQexec(Connection(), sql), PQclear);
  const auto status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw DbError(std::string("PostgreSQL: cannot ") + what + ": " + Redacted(Trimmed(PQerrorMessage(_conn))));
}

void PostgresBackend::Migrate() {
  std::lock_guard lock(_mutex);
  _migrated = false;
  MigrateLocked();
}

void PostgresBackend::MigrateLocked() {
  if (_migrated) return;
  pg_conn* conn = Connection();
  // Up to date already: the game's role, which may not create tables, needs nothing more.
  int version = 0;
  {
    Result r(PQexec(conn, "SELECT to_regclass('kelvorn_schema') IS NOT NULL"), PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
      throw DbError("PostgreSQL: cannot read the schema: " + Redacted(Trimmed(PQerrorMessage(conn))));
    if (std::string_view(PQgetvalue(r.get(), 0, 0)) == "t") {
      Result v(PQexec(conn, "SELECT coalesce(max(version), 0) FROM kelvorn_schema"), PQclear);
      if (PQresultStatus(v.get()) != PGRES_TUPLES_OK)
        throw DbError("PostgreSQL: cannot read the schema version: " + Redacted(Trimmed(PQerrorMessage(conn))));
      version = std::atoi(PQgetvalue(v.get(), 0, 0));
    }
  }
  if (version > SchemaVersion)
    throw DbError("PostgreSQL: the database was set up by a later version (schema " + std::to_string(version) + ")");
  if (version == SchemaVersion) {
    _migrated = true;
    return;
  }
  Exec("BEGIN", "start the schema migration");
  try {
    // Two kiosks starting at once must not both create the tables.
    Exec("SELECT pg_advisory_xact_lock(7244101)", "lock the schema");
    Exec("CREATE TABLE IF NOT EXISTS kelvorn_schema(version integer NOT NULL)", "create the schema table");
    Result r(PQexec(conn, "SELECT coalesce(max(version), 0) FROM kelvorn_schema"), PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
      throw DbError("PostgreSQL: cannot read the schema version: " + Redacted(Trimmed(PQerrorMessage(conn))));
    if (std::atoi(PQgetvalue(r.get(), 0, 0)) < 1) {
      // The id is bytea so that any text, NUL included, is its own key.
      Exec("CREATE TABLE doc_users(id bytea PRIMARY KEY, fields jsonb NOT NULL, kinds jsonb NOT NULL)",
           "create the Users table");
      // Serves the ranking: this year's documents, best score first.
      Exec("CREATE INDEX doc_users_year_score ON doc_users ((fields->'year'), (fields->'score') DESC NULLS LAST)",
           "create the ranking index");
      Exec("INSERT INTO kelvorn_schema(version) VALUES (1)", "record the schema version");
    }
    Exec("COMMIT", "finish the schema migration");
  } catch (...) {
    if (PQstatus(conn) == CONNECTION_OK) Result(PQexec(conn, "ROLLBACK"), PQclear);
    throw;
  }
  _migrated = true;
}

void PostgresBackend::Upsert(const std::string& table, const Document& document) {
  const EncodedFields e = Encode(document.fields);
  const std::string sql = "INSERT INTO " + table +
                          "(id, fields, kinds) VALUES ($1, $2::jsonb, $3::jsonb) "
                          "ON CONFLICT (id) DO UPDATE SET fields = EXCLUDED.fields, kinds = EXCLUDED.kinds";
  const Oid types[] = {kByteaOid, kTextOid, kTextOid};
  const char* values[] = {document.id.data(), e.fields.c_str(), e.kinds.c_str()};
  const int lengths[] = {static_cast<int>(document.id.size()), 0, 0};
  const int formats[] = {1, 0, 0};  // the id as raw bytes: nothing in it can end it early
  Result r(PQexecParams(Connection(), sql.c_str(), 3, types, values, lengths, formats, 0), PQclear);
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
    throw DbError("PostgreSQL: cannot write the document: " + Redacted(Trimmed(PQerrorMessage(_conn))));
}

void PostgresBackend::Set(const std::string& collection, const Document& document) {
  const std::string table = TableOf(collection);
  std::lock_guard lock(_mutex);
  MigrateLocked();
  Upsert(table, document);
}

void PostgresBackend::SetAll(const std::string& collection, const std::vector<Document>& documents) {
  const std::string table = TableOf(collection);
  std::lock_guard lock(_mutex);
  MigrateLocked();
  Exec("BEGIN", "start the batch write");
  try {
    for (const Document& d : documents) Upsert(table, d);
    Exec("COMMIT", "finish the batch write");
  } catch (...) {
    if (PQstatus(_conn) == CONNECTION_OK) Result(PQexec(_conn, "ROLLBACK"), PQclear);
    throw;
  }
}

std::optional<Document> PostgresBackend::Get(const std::string& collection, const std::string& id) {
  const std::string table = TableOf(collection);
  std::lock_guard lock(_mutex);
  MigrateLocked();
  const std::string sql = "SELECT fields::text, kinds::text FROM " + table + " WHERE id = $1";
  const Oid types[] = {kByteaOid};
  const char* values[] = {id.data()};
  const int lengths[] = {static_cast<int>(id.size())};
  const int formats[] = {1};
  Result r(PQexecParams(Connection(), sql.c_str(), 1, types, values, lengths, formats, 1), PQclear);
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
    throw DbError("PostgreSQL: cannot read the document: " + Redacted(Trimmed(PQerrorMessage(_conn))));
  if (PQntuples(r.get()) == 0) return std::nullopt;
  auto column = [&](int c) { return std::string(PQgetvalue(r.get(), 0, c), PQgetlength(r.get(), 0, c)); };
  return Document{id, Decode(column(0), column(1))};
}

std::vector<Document> PostgresBackend::Run(const QueryRequest& q) {
  const std::string table = TableOf(q.collection);
  // Written exactly as the index is, so the planner can use it.
  auto path = [](const std::string& field) { return "(fields->'" + CheckedField(field) + "')"; };
  std::string sql = "SELECT id, fields::text, kinds::text FROM " + table;
  std::vector<std::string> params;
  std::vector<Oid> types;
  if (q.equalField) {
    params.push_back(EncodeValue(q.equalValue));
    types.push_back(kTextOid);
    sql += " WHERE " + path(*q.equalField) + " = $1::jsonb";
  }
  if (q.orderDescendingBy) sql += " ORDER BY " + path(*q.orderDescendingBy) + " DESC NULLS LAST";
  if (q.limit) {
    params.push_back(std::to_string(*q.limit < 0 ? 0 : *q.limit));
    types.push_back(kInt4Oid);
    sql += " LIMIT $" + std::to_string(params.size());
  }
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  std::lock_guard lock(_mutex);
  MigrateLocked();
  Result r(PQexecParams(Connection(), sql.c_str(), static_cast<int>(params.size()), types.data(), values.data(),
                        nullptr, nullptr, 1),
           PQclear);
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
    throw DbError("PostgreSQL: cannot run the query: " + Redacted(Trimmed(PQerrorMessage(_conn))));
  std::vector<Document> out;
  const int rows = PQntuples(r.get());
  out.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    auto column = [&](int c) { return std::string(PQgetvalue(r.get(), i, c), PQgetlength(r.get(), i, c)); };
    out.push_back({column(0), Decode(column(1), column(2))});
  }
  return out;
}

}  // namespace platform::clouddb
