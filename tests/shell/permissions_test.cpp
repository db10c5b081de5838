/*
 * Tests the command permission table from config, find_allowed_command, window_pattern_matches and
 * the gate the router applies before a plugin runs. The table is checked for its size, key order,
 * the count of commands per plugin, a grant only for the main window, and the file scope. Probe
 * plugins, registered as "window" and "app", record every command that reaches them. That lets a
 * test show that refused calls never ran and that granted ones arrive with the prefix stripped.
 */
#include "config/permissions.hpp"
#include "shell/permissions.hpp"
#include "shell/plugin_router.hpp"
#include "support/plugin_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quartela::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Splits each "plugin:NAME|COMMAND" key, where 7 is the length of "plugin:": "plugin:sql|load"
// gives plugin "sql" and command "load". Commands keep table order.
std::map<std::string, std::vector<std::string>> commands_by_plugin() {
    std::map<std::string, std::vector<std::string>> plugins;
    for (const auto& allowed : config::allowed_commands()) {
        std::string key(allowed.key);
        EXPECT_TRUE(key.starts_with("plugin:")) << key;
        auto bar = key.find('|');
        plugins[key.substr(7, bar - 7)].push_back(key.substr(bar + 1));
    }
    return plugins;
}

TEST(PermissionTable, HoldsTheGrantedCommandsOfEachPluginInAscendingKeyOrder) {
    const auto commands = config::allowed_commands();
    // 120 is the sum of the expected counts below: 8 + 4 + 24 + 5 + 22 + 8 + 1 + 4 + 12 + 4 + 28.
    EXPECT_EQ(commands.size(), 120u);
    EXPECT_TRUE(std::ranges::is_sorted(commands, {}, &config::AllowedCommand::key));

    const std::map<std::string, std::size_t> expected_counts{
        {"app", 8}, {"event", 4},     {"fs", 24},  {"image", 5},   {"menu", 22},  {"path", 8},
        {"resources", 1}, {"sql", 4}, {"tray", 12}, {"webview", 4}, {"window", 28}};
    std::map<std::string, std::size_t> counts;
    for (const auto& [plugin, names] : commands_by_plugin()) counts[plugin] = names.size();
    EXPECT_EQ(counts, expected_counts);

    const auto plugins = commands_by_plugin();
    // ElementsAre checks order too, so these lists also confirm ascending command order within a
    // plugin.
    EXPECT_THAT(plugins.at("sql"), ElementsAre("close", "execute", "load", "select"));
    EXPECT_THAT(plugins.at("app"),
                ElementsAre("bundle_type", "identifier", "name", "register_listener",
                            "remove_listener", "shell_version", "supports_multiple_windows",
                            "version"));
    EXPECT_THAT(plugins.at("webview"), ElementsAre("get_all_webviews", "internal_toggle_devtools",
                                                   "webview_position", "webview_size"));
}

TEST(PermissionTable, EveryGrantIsForTheMainWindowFromTheStoredPage) {
    for (const auto& allowed : config::allowed_commands()) {
        // Every grant carries the window pattern "main", an empty webview list and the local
        // context.
        EXPECT_EQ(allowed.grant.windows, "main") << allowed.key;
        EXPECT_THAT(allowed.grant.webviews, IsEmpty()) << allowed.key;
        EXPECT_EQ(allowed.grant.context, config::ExecutionContext::local) << allowed.key;
    }
}

TEST(PermissionTable, WindowPluginGrantsQueriesAndTheMaximizeToggleOnly) {
    // Commands that change the window or the application are absent; queries are present.
    for (std::string_view refused :
         {"plugin:window|set_size", "plugin:window|set_position", "plugin:window|close",
          "plugin:window|hide", "plugin:app|app_hide", "plugin:app|app_show",
          "plugin:app|set_app_theme", "plugin:webview|set_webview_size"}) {
        // nullptr means the command has no entry in the table.
        EXPECT_EQ(shell::find_allowed_command(refused), nullptr) << refused;
    }
    for (std::string_view granted :
         {"plugin:window|internal_toggle_maximize", "plugin:window|title",
          "plugin:window|scale_factor", "plugin:fs|read_text_file", "plugin:fs|write_text_file",
          "plugin:resources|close"}) {
        EXPECT_NE(shell::find_allowed_command(granted), nullptr) << granted;
    }
}

TEST(PermissionTable, FileScopeIsTheFiveApplicationFoldersRecursively) {
    const auto scope = config::file_scope();
    EXPECT_THAT(std::vector<std::string_view>(scope.allow.begin(), scope.allow.end()),
                ElementsAre("$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**",
                            "$APPLOCALDATA", "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**",
                            "$APPLOG", "$APPLOG/**"));
    EXPECT_THAT(scope.deny, IsEmpty());
}

TEST(WindowPattern, MatchesLabelsAsAGlob) {
    struct Case {
        std::string_view pattern, label;
        bool matches;
    };
    // Matching is case sensitive and must cover the whole label. A "*" takes any run of
    // characters, including none, so "*" accepts "" while "main-*" rejects "main".
    for (const auto& c : std::initializer_list<Case>{
             {"main", "main", true},
             {"main", "Main", false},
             {"main", "main2", false},
             {"main", "mai", false},
             {"main", "", false},
             {"*", "anything", true},
             {"*", "", true},
             {"main-*", "main-2", true},
             {"main-*", "main", false},
             {"*-view", "report-view", true},
             {"a*b*c", "axxbyyc", true},
             {"a*b*c", "axxbyy", false},
         }) {
        EXPECT_EQ(shell::window_pattern_matches(c.pattern, c.label), c.matches)
            << c.pattern << " / " << c.label;
    }
}

// Records what reaches it, standing for a plugin behind the gate.
class ProbePlugin : public shell::Plugin {
public:
    // calls is held by reference, so the vector must outlive the plugin.
    explicit ProbePlugin(std::string name, std::vector<std::string>& calls)
        : name_(std::move(name)), calls_(calls) {}
    const std::string& name() const override { return name_; }
    // Every call is answered with the JSON string "ran", so a test can tell the probe handled it.
    void invoke(shell::App&, const std::string& command, shell::Invocation invocation) override {
        calls_.push_back(command);
        invocation.responder->resolve_json("\"ran\"");
    }

private:
    std::string name_;
    std::vector<std::string>& calls_;
};

class PluginGate : public testing::PluginHarness {
protected:
    PluginGate() {
        // The probes take the window and app plugin names, so commands that pass the gate show up
        // in probe_calls.
        router.add(std::make_unique<ProbePlugin>("window", probe_calls));
        router.add(std::make_unique<ProbePlugin>("app", probe_calls));
    }
    std::vector<std::string> probe_calls;
};

TEST_F(PluginGate, RefusesWhatTheTableDoesNotGrantBeforeAnythingRuns) {
    struct Case {
        std::string name, window, error;
    };
    // A command missing from the table gets "Command not found" even from main. A granted command
    // from another window names that window. A key with nothing after "|", or with no "|", gets a
    // different "Command ... not found" text.
    for (const auto& c : std::vector<Case>{
             {"plugin:window|set_size", "main", "plugin:window|set_size not allowed. Command not found"},
             {"plugin:app|app_hide", "main", "plugin:app|app_hide not allowed. Command not found"},
             {"plugin:window|title", "other", "plugin:window|title not allowed on window \"other\""},
             {"plugin:sql|execute", "other", "plugin:sql|execute not allowed on window \"other\""},
             {"plugin:nope|thing", "main", "plugin:nope|thing not allowed. Command not found"},
             {"plugin:window|", "main", "Command plugin:window| not found"},
             {"plugin:window", "main", "Command plugin:window not found"},
         }) {
        // The third argument is the label of the calling window.
        auto answer = call(c.name, boost::json::object{}, c.window);
        EXPECT_FALSE(answer.ok) << c.name;
        EXPECT_EQ(answer.payload, c.error);
    }
    // No refused call reached a probe, so refusal comes before dispatch.
    EXPECT_THAT(probe_calls, IsEmpty());
}

TEST_F(PluginGate, HandsGrantedCommandsToTheirPlugin) {
    // With no window given, the call passes the main-window grant.
    auto answer = call("plugin:window|title", boost::json::object{});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.payload, "\"ran\"");
    // The probe receives the command name without its "plugin:window|" prefix.
    EXPECT_THAT(probe_calls, ElementsAre("title"));
}

TEST_F(PluginGate, GrantedCommandsOfAbsentPluginsAreNotSupported) {
    // These are in the table, but no plugin serves menu, tray or path, and the file plugin does
    // not serve open or watch.
    for (std::string name : {"plugin:menu|popup", "plugin:tray|new", "plugin:path|join",
                             "plugin:fs|open", "plugin:fs|watch"}) {
        auto answer = call(name, boost::json::object{});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.payload, name + " is not supported on this platform");
    }
}

TEST_F(PluginGate, SqlCommandsFromTheMainWindowAreCarriedOut) {
    // The real sql plugin runs here: a database is loaded, then a table is created and counted,
    // and the count is 0 since no rows were added.
    EXPECT_TRUE(call("plugin:sql|load", {{"db", "sqlite:gate.sqlite"}}).ok);
    EXPECT_TRUE(call("plugin:sql|execute", {{"db", "sqlite:gate.sqlite"},
                                            {"query", "CREATE TABLE t (x)"},
                                            {"values", boost::json::array{}}}).ok);
    auto rows = call("plugin:sql|select", {{"db", "sqlite:gate.sqlite"},
                                           {"query", "SELECT count(*) AS n FROM t"},
                                           {"values", boost::json::array{}}});
    EXPECT_TRUE(rows.ok) << rows.payload;
    EXPECT_EQ(rows.payload, R"([{"n":0}])");
}

TEST(PluginRouterNames, OnlyPluginCommandsAreTheRoutersBusiness) {
    // The program's own commands go to the host's handler, with no entry in the table.
    for (std::string_view own : {"read_imports", "save_inspection_pdf", "pairing_info"}) {
        EXPECT_FALSE(shell::PluginRouter::handles(own)) << own;
        EXPECT_EQ(shell::find_allowed_command(own), nullptr) << own;
    }
    EXPECT_TRUE(shell::PluginRouter::handles("plugin:sql|load"));
}

}  // namespace
}  // namespace quartela::shell
