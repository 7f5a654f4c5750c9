#include "shell/data_module.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "shell/config.h"
#include "shell/config_messages.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/firebird_environment.h"
#include "shell/login_settings.h"
#include "shell/messages.h"

namespace siops {

bool Borrower::take() {
    const std::lock_guard lock(change_);
    if (reserved_.load(std::memory_order_acquire) ||
        holder_.load(std::memory_order_acquire) != std::thread::id())
        return false;
    holder_.store(std::this_thread::get_id(), std::memory_order_release);
    return true;
}

bool Borrower::reserve() {
    const std::lock_guard lock(change_);
    if (reserved_.load(std::memory_order_acquire) ||
        holder_.load(std::memory_order_acquire) != std::thread::id())
        return false;
    reserved_.store(true, std::memory_order_release);
    return true;
}

void Borrower::claim() {
    const std::lock_guard lock(change_);
    holder_.store(std::this_thread::get_id(), std::memory_order_release);
    reserved_.store(false, std::memory_order_release);
}

void Borrower::giveBack() {
    const std::lock_guard lock(change_);
    holder_.store(std::thread::id(), std::memory_order_release);
    reserved_.store(false, std::memory_order_release);
}

void Borrower::refuse() { throw otherError(kDataModuleLent); }

Tdm::Lease::Lease(Tdm& dm) : dm_(dm) {
    if (!dm_.borrower_.take()) Borrower::refuse();
}

Tdm::Lease::Lease(Tdm& dm, ForAnotherThread) : dm_(dm) {
    if (!dm_.borrower_.reserve()) Borrower::refuse();
}

void DbConnection::open() {
    checkAccess();
    if (connection_.isOpen()) return;
    fb::ConnectParams params = beforeConnect_();
    location_ = params.location;
    connection_.open(params);
    params_ = std::move(params);
}

fb::ConnectParams DbConnection::connectParams() {
    open();
    return params_;
}

void DbConnection::dropBroken(const AppError& e) {
    connection_.close();
    throw lostConnectionError(e);
}

void DbConnection::raise(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& e) {
        if (e.connectionBroken()) dropBroken(e);
        throw;
    }
}

void DbConnection::close() {
    checkAccess();
    connection_.close();
}

fb::Connection& DbConnection::connection() {
    open();
    return connection_;
}

QuerySlot::QuerySlot(std::string name, DbConnection& connection, std::vector<FieldDef> declared)
    : connection_(connection), declared_(std::move(declared)), table_(std::move(name)) {
    table_.defineFields(declared_);
}

void QuerySlot::setParam(const std::string& name, fb::Param value) {
    params_[upperAscii(name)] = std::move(value);
}

void QuerySlot::setDates(const fb::Date& first, const fb::Date& last) {
    setParam("DATAINI", first);
    setParam("DATAFIM", last);
}

void QuerySlot::close() {
    connection_.checkAccess();
    active_ = false;
    table_.defineFields(declared_);
}

namespace {

Value convert(const Value& v, FieldType type) {
    if (isNull(v)) return v;
    switch (type) {
        case FieldType::Integer:
            return asInteger(v);
        case FieldType::Float:
            return asDouble(v);
        case FieldType::Text:
            return asText(v);
    }
    return v;
}

}  // namespace

namespace {

std::string literal(const fb::Param& p) {
    if (const auto* i = std::get_if<std::int64_t>(&p)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&p)) return asText(*d);
    if (const auto* date = std::get_if<fb::Date>(&p)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "DATE '%04d-%02d-%02d'", date->year, date->month, date->day);
        return buf;
    }
    if (const auto* s = std::get_if<std::string>(&p)) {
        std::string out = "'";
        for (char c : *s) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }
    return "NULL";
}

void trace(const std::string& location, const std::string& sql,
           const std::map<std::string, fb::Param>& params) {
    const char* file = std::getenv("SIOPS_SQL_TRACE");
    if (!file || !*file) return;
    auto [text, names] = fb::rewriteNamedParameters(sql);
    std::string out;
    size_t n = 0;
    for (char c : text) {
        if (c == '?' && n < names.size()) {
            const auto it = params.find(upperAscii(names[n++]));
            out += it == params.end() ? "NULL" : literal(it->second);
        } else {
            out += c;
        }
    }
    std::ofstream f(file, std::ios::app | std::ios::binary);
    f << "-- DATABASE " << location << "\n" << out << ";\n";
}

// The server part of a location "server:path" (empty for a plain path).
std::string serverOf(const std::string& location) {
    const std::size_t colon = location.find(':');
    return colon == std::string::npos || colon < 2 ? std::string() : location.substr(0, colon);
}

}  // namespace

// A connection that cannot be made or is lost reaches the caller as the dataset's error, as the
// in-memory tables report it; the translation then says what happened, from the engine's status
// codes, and asks for the connection to be opened again. A connection lost in the middle of a
// session (the server stopped, the network fell) is the same failure as a connect that fails, and
// the user gets the same message.
AppError DbConnection::lostConnectionError(const AppError& e) const {
    const DbFailure failure = e.failure() == DbFailure::None ? DbFailure::Network : e.failure();
    return datasetError(e.text(), failure, e.subject().empty() ? serverOf(location_) : e.subject());
}

fb::ResultSet DbConnection::query(const std::string& sql, const std::vector<fb::NamedParam>& params) {
    return use([&](fb::Connection& connection) {
        if (std::getenv("SIOPS_SQL_TRACE")) {
            std::map<std::string, fb::Param> byName;
            for (const fb::NamedParam& p : params) byName[upperAscii(p.name)] = p.value;
            trace(location_, sql, byName);
        }
        fb::Transaction tr(connection, true);
        fb::ResultSet rows = fb::query(tr, sql, params);
        tr.commit();
        return rows;
    });
}

namespace {

// The rows of a result under its own columns, as a table of that name.
void fillWithResult(MemTable& table, fb::ResultSet&& result) {
    std::vector<FieldDef> fields;
    for (const auto& c : result.columns) fields.push_back({c.name, c.type, c.width, false});
    table.defineFields(std::move(fields));
    table.reserve(result.rows.size());
    for (auto& row : result.rows) table.appendRow(std::move(row));
}

}  // namespace

void QuerySlot::open() {
    close();
    const std::vector<fb::NamedParam> params = namedParams();
    fill(connection_.use([&](fb::Connection& connection) {
        trace(connection_.location(), sql_, params_);
        fb::Transaction tr(connection, true);
        fb::ResultSet rows = fb::query(tr, sql_, params);
        tr.commit();
        return rows;
    }));
}

std::vector<fb::NamedParam> QuerySlot::namedParams() const {
    std::vector<fb::NamedParam> params;
    for (const auto& [name, value] : params_) params.push_back({name, value});
    return params;
}

void QuerySlot::openWith(fb::ResultSet result) {
    close();
    trace(connection_.location(), sql_, params_);
    fill(std::move(result));
}

void QuerySlot::fill(fb::ResultSet result) {
    if (declared_.empty()) {
        fillWithResult(table_, std::move(result));
    } else {
        std::vector<int> source;
        for (const auto& f : declared_) {
            const int i = result.column(f.name);
            if (i < 0) throw datasetError(table_.name() + ": Field '" + f.name + "' not found");
            source.push_back(i);
        }
        table_.reserve(result.rows.size());
        for (const auto& row : result.rows) {
            Row out(declared_.size());
            for (size_t k = 0; k < declared_.size(); ++k) out[k] = convert(row[source[k]], declared_[k].type);
            table_.appendRow(std::move(out));
        }
    }
    active_ = true;
}

Tdm::Tdm(UserInterface& ui)
    : Conexao(
          "Conexao", [this] { return conexaoBeforeConnect(); }, &borrower_),
      ConexaoSeg(
          "ConexaoSeg", [this] { return conexaoSegBeforeConnect(); }, &borrower_),
      qrCliente("qrCliente", Conexao),
      ui_(ui) {
    qrCliente.setSql("SELECT * FROM CADCLI");
}

Tdm::~Tdm() {
    try {
        Conexao.close();
        ConexaoSeg.close();
    } catch (const std::exception&) {
        // Lent to a run still going: the module is being torn down under it; nothing to close here.
    }
}

void Tdm::initialize() { qrCliente.open(); }

void Tdm::reconnect() {
    if (terminationRequested_) return;
    ConexaoSeg.close();
    Conexao.close();
    Conexao.open();
}

MemTable Tdm::entitySearch() {
    MemTable t("cdsLocEmpresa");
    fillWithResult(t, Conexao.query(kEntitySearchSql));
    return t;
}

std::optional<std::string> Tdm::entityName(std::int64_t empresa) {
    const fb::ResultSet rs = Conexao.query(kEntityNameSql, {{"EMPRESA", empresa}});
    if (rs.rows.empty()) return std::nullopt;
    return asText(rs.rows[0].at(0));
}

std::string Tdm::clienteText(const std::string& column) const {
    const MemTable& t = qrCliente.table();
    if (t.empty()) return {};
    return asText(t.value(0, column));
}

std::optional<std::string> Tdm::databaseOfAnotherYear(bool following) {
    const std::string ano = trimBlanks(readNuvaKey("ano"));
    const std::string expected = following ? std::to_string(toInteger(ano) + 1) : ano;
    std::string found;
    if (!following) {
        openCliente();
        found = fiscalYear();
    } else {
        const fb::ResultSet rs = ConexaoSeg.query("SELECT * FROM CADCLI");
        const int column = rs.column("mexer");
        if (!rs.rows.empty() && column >= 0) found = asText(rs.rows[0].at(static_cast<std::size_t>(column)));
    }
    if (trimBlanks(found) == expected) return std::nullopt;
    return msg::databaseOfAnotherYear(RETORNA_CAMINHO(following ? "BS" : "B") + databaseFileName(expected),
                                      trimBlanks(found), expected);
}

bool Tdm::TESTA_BASE(const std::string& fileName, const std::string& code) {
    testaBaseFailure_ = nullptr;
    const std::string clientLibrary = readNuvaKey("DLL");
    std::string mapped = code;
    if (const auto d = mapped.find('D'); d != std::string::npos) mapped[d] = 'B';
    const std::string location = RETORNA_CAMINHO(mapped) + fileName;
    testaBaseLocal_ = fb::isLocalLocation(location);
    try {
        const DatabaseLogin login = databaseLogin();
        fb::Connection probe;
        probe.open({location, login.user, login.password, login.role,
                    clientLibrary.empty() ? "fbclient.dll" : clientLibrary, 3});
        probe.close();
        return true;
    } catch (const std::exception&) {
        testaBaseFailure_ = std::current_exception();
        return false;
    }
}

bool Tdm::databaseMissing() const {
    if (!testaBaseFailure_) return false;
    try {
        std::rethrow_exception(testaBaseFailure_);
    } catch (const AppError& e) {
        // A server does not pass on the system's error number: a file it could not open may be one
        // that is not there. A local one that is not there is told apart before the engine is asked.
        return e.failure() == DbFailure::NotFound ||
               (e.failure() == DbFailure::FileNotOpened && !testaBaseLocal_);
    } catch (...) {
        return false;
    }
}

fb::ConnectParams Tdm::conexaoBeforeConnect() {
    // Without a usable configuration file there is no database to look for: what is wrong with the
    // file comes first, then start-up's own message, and nothing is attached.
    // A file that is there but damaged or unreadable is said alone: the database may well be there.
    bool fileMissing = false;
    if (const std::optional<std::string> problem = configurationProblem(&fileMissing)) {
        ui_.showMessage({true, msg::kConfigurationCaption, *problem, MessageIcon::Error, false});
        if (fileMissing)
            ui_.showMessage({true, kDatabaseErrorCaption, kDatabaseNotFound, MessageIcon::Error, false});
        terminationRequested_ = true;
        ui_.requestTermination();
        throw ConfigurationAbort();
    }
    const std::string ano = readNuvaKey("ano");
    const std::string clientLibrary = readNuvaKey("DLL");
    if (!TESTA_BASE(databaseFileName(ano), "D")) {
        // A database that is there but cannot be opened (in use, refused login, server down, read
        // only, damaged): the real reason, as the connect attempt would give it, and nothing else.
        const bool missing = databaseMissing();
        if (missing)
            ui_.showMessage({true, kDatabaseErrorCaption, kDatabaseNotFound, MessageIcon::Error, false});
        terminationRequested_ = true;
        ui_.requestTermination();
        if (!missing) std::rethrow_exception(testaBaseFailure_);
    }
    const DatabaseLogin login = databaseLogin();
    return {RETORNA_CAMINHO("B") + databaseFileName(ano),        login.user, login.password,       login.role,
            clientLibrary.empty() ? "gds32.DLL" : clientLibrary, 3,          databaseLockTimeout()};
}

fb::ConnectParams Tdm::conexaoSegBeforeConnect() {
    const std::string ano = readNuvaKey("ano");
    const std::string clientLibrary = readNuvaKey("DLL");
    const std::string y1 = std::to_string(toInteger(ano) + 1);
    if (!TESTA_BASE(databaseFileName(y1), "DS")) {
        // Only a database that is not there ends silently; one that cannot be opened says why.
        if (!databaseMissing()) std::rethrow_exception(testaBaseFailure_);
        throw SilentAbort();
    }
    const DatabaseLogin login = databaseLogin();
    return {RETORNA_CAMINHO("BS") + databaseFileName(y1),        login.user, login.password,       login.role,
            clientLibrary.empty() ? "gds32.DLL" : clientLibrary, 3,          databaseLockTimeout()};
}

}  // namespace siops
