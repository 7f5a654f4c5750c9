#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "hardening/hardening_support.h"
#include "relationship/relationship_model.h"
#include "shell/data_packet.h"
#include "shell/login_settings.h"
#include "shell/messages.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {

using namespace std::chrono_literals;

// An attachment of the test's own to the current year's database, beside the editors'.
class Session {
public:
    explicit Session(const std::string& location) {
        const DatabaseLogin login = databaseLogin();
        connection.open({location, login.user, login.password, "", "", 3});
    }
    fb::ResultSet query(const std::string& sql, const std::vector<fb::NamedParam>& params = {}) {
        fb::Transaction tr(connection, true);
        return fb::query(tr, sql, params);
    }
    fb::Connection connection;
};

// The editor's codes of the first n rows of a tab become code (pending changes).
std::vector<std::string> relate(RelationshipModel& editor, YearTab tab, std::size_t n,
                                const std::string& code) {
    MemTable& t = editor.table(tab);
    std::vector<std::string> fichas;
    for (std::size_t p = 0; p < n && p < editor.rowCount(tab); ++p) {
        const std::size_t r = editor.rowAt(tab, p);
        t.edit(r);
        t.setField("CONTA_SIOPS_2016", code);
        t.post();
        fichas.push_back(asText(t.value(r, "FICHA")));
    }
    return fichas;
}

// The codes the database holds for the accounts.
std::set<std::string> codesOf(Session& s, const std::vector<std::string>& fichas) {
    std::set<std::string> codes;
    for (const std::string& f : fichas) {
        const fb::ResultSet r = s.query("SELECT CONTA_SIOPS_2016 FROM RECDIS WHERE FICHA = :F",
                                        {{"F", std::int64_t{std::stoll(f)}}});
        codes.insert(r.rows.empty() ? std::string("<gone>") : asText(r.rows[0][0]));
    }
    return codes;
}

// How many statements of the database are running now (waiting on a lock counts as running).
int runningUpdates(Session& monitor) {
    const fb::ResultSet r = monitor.query(
        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT STARTING WITH 'UPDATE "
        "RECDIS'");
    return static_cast<int>(asInteger(r.rows.at(0).at(0)));
}

// One editor of the relationship: its own data module, so its own connection.
struct Editor {
    RecordingUserInterface ui;
    Tdm dm{ui};
    RelationshipModel model{dm, ui, RelationshipMode::Revenue};
    Editor() { model.show(); }
};

// Two editors save codes for the same accounts at once. The second waits on the first one's row
// locks; both saves end; every account holds the code of one and the same save, never a mix; a save
// that did not go through said so and kept its changes.
TEST(RelationshipFaults, TwoEditorsSavingTheSameAccountsAtOnce) {
    test::DemoInstallation inst;
    test::ScopedEnv longWait("SIOPS_DB_LOCK_TIMEOUT", "120");  // the saves wait while the test looks
    Editor first, second;
    const std::size_t n = 40;
    const std::vector<std::string> fichas = relate(first.model, YearTab::Current, n, "1111111111");
    ASSERT_EQ(relate(second.model, YearTab::Current, n, "2222222222"), fichas);

    // A third session holds the lock of the account the saves write last, so that the first save
    // stops there with the other accounts locked; the second save then waits on the first one's
    // locks.
    const MemTable& t = first.model.table(YearTab::Current);
    const std::string last = asText(t.value(t.pendingRows().back(), "FICHA"));
    Session blocker(inst.currentDatabase()), monitor(inst.currentDatabase());
    auto hold = std::make_unique<fb::Transaction>(blocker.connection);
    fb::execute(*hold, "UPDATE RECDIS SET CONTA_SIOPS_2016 = CONTA_SIOPS_2016 WHERE FICHA = :F",
                {{"F", std::int64_t{std::stoll(last)}}});

    auto firstSave = std::async(std::launch::async, [&] { return first.model.save(); });
    ASSERT_TRUE(test::waitFor([&] { return runningUpdates(monitor) == 1; }))
        << "the first save does not wait";
    auto secondSave = std::async(std::launch::async, [&] { return second.model.save(); });
    ASSERT_TRUE(test::waitFor([&] { return runningUpdates(monitor) == 2; }))
        << "the second save does not wait";
    EXPECT_EQ(secondSave.wait_for(200ms), std::future_status::timeout);
    hold->rollback();

    ASSERT_EQ(firstSave.wait_for(60s), std::future_status::ready);
    ASSERT_EQ(secondSave.wait_for(60s), std::future_status::ready);
    const SaveOutcome a = firstSave.get(), b = secondSave.get();
    EXPECT_TRUE(a.saved);
    const std::set<std::string> codes = codesOf(monitor, fichas);
    ASSERT_EQ(codes.size(), 1u) << "a mix of the two saves";
    EXPECT_EQ(*codes.begin(), b.saved ? "2222222222" : "1111111111");
    for (Editor* e : {&first, &second}) {
        const bool saved = (e == &first ? a : b).saved;
        EXPECT_EQ(e->model.hasPendingChanges(YearTab::Current), !saved);
        ASSERT_FALSE(e->ui.messages.empty());
        EXPECT_EQ(e->ui.messages.back().icon, saved ? MessageIcon::Information : MessageIcon::Error);
    }
}

// A save that fails on one row writes nothing, in either year's database, and the editor keeps its
// changes for another try.
TEST(RelationshipFaults, ASaveThatFailsOnOneRowWritesNothing) {
    test::DemoInstallation inst;
    struct Case {
        const char* name;
        YearTab tab;
        bool removeARow;  // else a code too long for the column
    };
    const Case cases[] = {
        {"current year, a code too long for the column", YearTab::Current, false},
        {"following year, a code too long for the column", YearTab::Following, false},
        {"current year, an account deleted meanwhile", YearTab::Current, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor;
        if (c.tab == YearTab::Following) {
            ASSERT_TRUE(editor.model.switchTab(YearTab::Following));
        }
        const std::vector<std::string> fichas = relate(editor.model, c.tab, 6, "1112020000");
        ASSERT_EQ(fichas.size(), 6u);
        MemTable& t = editor.model.table(c.tab);
        if (c.removeARow) {
            Session other(c.tab == YearTab::Current ? inst.currentDatabase() : inst.followingDatabase());
            fb::Transaction tr(other.connection);
            fb::execute(tr, "DELETE FROM RECDIS WHERE FICHA = :F",
                        {{"F", std::int64_t{std::stoll(fichas[3])}}});
            tr.commit();
        } else {
            const std::size_t r = editor.model.rowAt(c.tab, 3);
            t.edit(r);
            t.setField("CONTA_SIOPS_2016", std::string(40, '9'));
            t.post();
        }
        // What both databases hold before the save (the editor's own attachment stays open).
        const std::string current = test::databaseFingerprint(inst.currentDatabase());
        const std::string following = test::databaseFingerprint(inst.followingDatabase());
        const std::vector<std::size_t> pending = t.pendingRows();

        const SaveOutcome out = editor.model.save();
        EXPECT_FALSE(out.saved);
        EXPECT_EQ(out.failedRows, 1);
        EXPECT_EQ(test::databaseFingerprint(inst.currentDatabase()), current);
        EXPECT_EQ(test::databaseFingerprint(inst.followingDatabase()), following);
        EXPECT_EQ(t.pendingRows(), pending);
        EXPECT_EQ(asText(t.value(editor.model.rowAt(c.tab, 0), "CONTA_SIOPS_2016")), "1112020000");
        ASSERT_FALSE(editor.ui.messages.empty());
        EXPECT_EQ(editor.ui.messages.back().icon, MessageIcon::Error);
    }
}

// Another user holds one of the accounts: the save waits for it the lock timeout at most, then says
// that the account is in use, writes nothing and keeps the changes for another try.
TEST(RelationshipFaults, ASaveWaitsForAnAccountInUseABoundedTime) {
    test::DemoInstallation inst;
    struct Case {
        const char* name;
        const char* timeout;  // SIOPS_DB_LOCK_TIMEOUT
        const char* code;
    };
    const Case cases[] = {{"one second", "1", "1112020001"}, {"no wait at all", "0", "1112020002"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnv timeout("SIOPS_DB_LOCK_TIMEOUT", c.timeout);
        Editor editor;
        const std::vector<std::string> fichas = relate(editor.model, YearTab::Current, 5, c.code);
        Session blocker(inst.currentDatabase());
        auto hold = std::make_unique<fb::Transaction>(blocker.connection);
        fb::execute(*hold, "UPDATE RECDIS SET CONTA_SIOPS_2016 = CONTA_SIOPS_2016 WHERE FICHA = :F",
                    {{"F", std::int64_t{std::stoll(fichas[2])}}});
        const std::string before = test::databaseFingerprint(inst.currentDatabase());
        const std::vector<std::size_t> pending = editor.model.table(YearTab::Current).pendingRows();

        auto save = std::async(std::launch::async, [&] { return editor.model.save(); });
        const bool ended = save.wait_for(60s) == std::future_status::ready;
        hold->rollback();  // lets a save that waits without limit end, so that the test can
        ASSERT_TRUE(ended) << "the save waits without limit";
        const SaveOutcome out = save.get();
        EXPECT_FALSE(out.saved);
        EXPECT_EQ(out.failedRows, 1);
        EXPECT_EQ(test::databaseFingerprint(inst.currentDatabase()), before);
        EXPECT_EQ(editor.model.table(YearTab::Current).pendingRows(), pending);
        ASSERT_FALSE(editor.ui.messages.empty());
        const UserMessage& m = editor.ui.messages.back();
        EXPECT_EQ(m.icon, MessageIcon::Error);
        EXPECT_NE(m.text.find(msg::kRecordLocked), std::string::npos) << m.text;
        EXPECT_NE(m.text.find(fichas[2]), std::string::npos) << m.text;

        // Once the other user is done, the same changes save.
        EXPECT_TRUE(editor.model.save().saved);
        EXPECT_EQ(codesOf(blocker, fichas), std::set<std::string>{c.code});
    }
}

// A code with a character that the database's column (Windows-1252) cannot hold, typed or in a
// mapping file, is refused with its message and changes nothing: it would be stored as "?".
TEST(RelationshipFaults, ACodeOutsideWindows1252IsRefusedNotStoredAsAQuestionMark) {
    test::DemoInstallation inst;
    const std::string before = test::databaseFingerprint(inst.currentDatabase());
    const std::string mapping = inst.root() + "mapa.xml";
    MemTable file("mapa");
    file.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 30}, {"CODIGO", FieldType::Text, 30}});
    file.appendRow({std::string("1.1.1.2.✓"), std::string("132900000001")});
    saveDataPacket(file, mapping);
    struct Case {
        const char* name;
        std::function<bool(RelationshipModel&)> act;  // true: the code was taken
        const char* says;
    };
    const Case cases[] = {
        {"typed",
         [](RelationshipModel& m) {
             return m.locateAccount(YearTab::Current, "132900000001") &&
                    m.typeCode(*m.cursor(YearTab::Current), "1.1✓");
         },
         "O Código Não Foi Aceito!"},
        {"imported",
         [&](RelationshipModel& m) { return m.importMapping(mapping).status == ImportStatus::Imported; },
         "O Arquivo Não Foi Importado!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        EXPECT_FALSE(c.act(e.model));
        ASSERT_EQ(e.ui.messages.size(), 1u);
        EXPECT_EQ(e.ui.messages[0].text.rfind(c.says, 0), 0u) << e.ui.messages[0].text;
        EXPECT_NE(e.ui.messages[0].text.find("caractere \"✓\""), std::string::npos) << e.ui.messages[0].text;
        EXPECT_FALSE(e.model.hasPendingChanges(YearTab::Current));
        EXPECT_TRUE(e.model.save().saved);
        EXPECT_EQ(test::databaseFingerprint(inst.currentDatabase()), before);
    }
}

}  // namespace
}  // namespace siops
