// The manual: where it is looked for, which viewer is asked in which order (with the two flags that remember
// what worked), and the user's guide itself: every context opens a page that exists and is compiled into the
// manual, every window and dialog has its page, and every link between the pages resolves.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/help.h"
#include "core/settings.h"
#include "core/types.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace {

std::vector<std::string> calls;
int html_answer = 0;
int winhelp_answer = 0;

int fake_display(const char *path) { calls.push_back(std::string("html ") + path); return html_answer; }
int fake_context(const char *path, int context)
{
    calls.push_back("context " + std::to_string(context) + " " + path);
    return html_answer;
}
int fake_winhelp(const char *path) { calls.push_back(std::string("winhelp ") + path); return winhelp_answer; }
int fake_shell(const char *path) { calls.push_back(std::string("shell ") + path); return 1; }
void fake_failure() { calls.push_back("failure box"); }

void install_fakes()
{
    help_reset();
    calls.clear();
    help_backend_in_force = {fake_display, fake_context, fake_winhelp, fake_shell, fake_failure};
}

void touch(const std::string &path)
{
    std::ofstream(path) << "x";
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Help, ManualPathFromTheSetting)
{
    scratch_folder dir("help_path");
    std::string program = dir.path() + "/program/";
    std::string folder = dir.path() + "/manuals";
    std::string empty = dir.path() + "/empty";
    ASSERT_EQ(system(("mkdir -p '" + program + "' '" + folder + "' '" + empty + "'").c_str()), 0);
    touch(folder + "/plandor.chm");
    touch(folder + "/guide.hlp");
    touch(folder + "/Guide.PDF");
    struct {
        std::string setting;
        std::string expected;
    } cases[] = {
        {"", program + "plandor.chm"},                       // no setting
        {"C:\\a", program + "plandor.chm"},                  // 4 characters: ignored
        {folder, folder + "/plandor.chm"},                   // a folder holding the manual
        {folder + "/", folder + "/plandor.chm"},
        {empty, program + "plandor.chm"},                    // a folder without it
        {folder + "/guide.hlp", folder + "/guide.hlp"},      // a WinHelp file
        {folder + "/Guide.PDF", folder + "/Guide.PDF"},      // a PDF, any letter case
        {folder + "/missing.chm", program + "plandor.chm"},  // a file that is not there
    };
    for (const auto &c : cases) {
        char result[PATH_SIZE];
        help_file_path_from(c.setting.c_str(), program.c_str(), result);
        EXPECT_EQ(std::string(result), c.expected) << c.setting;
    }
}

TEST(Help, HtmlHelpFailsOnceThenWinHelpIsAskedStraightAway)
{
    install_fakes();
    html_answer = 0;
    winhelp_answer = 1;
    show_help();
    show_help();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("html ", 0), 0u);
    EXPECT_EQ(calls[1].rfind("winhelp ", 0), 0u);
    EXPECT_EQ(calls[2].rfind("winhelp ", 0), 0u);  // HTML Help is not asked again for the whole manual
    EXPECT_EQ(html_help_failed, 1);
    EXPECT_EQ(html_help_worked, 0);
}

TEST(Help, OnceHtmlHelpWorkedWinHelpIsNeverUsed)
{
    install_fakes();
    html_answer = 1;
    show_help_topic(1111);
    html_answer = 0;
    show_help();
    std::vector<std::string> kinds;
    for (const std::string &c : calls)
        kinds.push_back(c.substr(0, c.find(' ')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"context", "html"}));
    EXPECT_EQ(html_help_worked, 1);
    EXPECT_EQ(calls[0].find("context 1111 "), 0u);
}

TEST(Help, NothingWorksGivesTheFailureBoxForTheManualButNotForATopic)
{
    install_fakes();
    html_answer = 0;
    winhelp_answer = 0;
    show_help_topic(270);
    EXPECT_EQ(calls.size(), 1u);        // the topic: no box
    show_help_topic(0);                 // context 0 is the whole manual
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "failure box");
}

TEST(Help, APdfManualNamedInTheSettingsGoesToTheShellAlone)
{
    scratch_folder dir("help_pdf");
    std::string pdf = dir.path() + "/Manual.PDF";
    touch(pdf);
    std::string ini = dir.path() + "/plandor.ini";
    std::ofstream(ini) << "[Help]\nHelpPath=" << pdf << "\n";
    copy_bounded(ini_file_path, ini.c_str(), PATH_SIZE - 1);
    install_fakes();
    html_answer = 1;
    show_help();
    show_help_topic(1115);
    EXPECT_EQ(calls, (std::vector<std::string>{"shell " + pdf, "shell " + pdf}));
    EXPECT_EQ(html_help_worked, 0);
    ini_file_path[0] = '\0';
}

// The guide's sources.
const std::string guide = std::string(PLANDOR_SOURCE_DIR) + "/docs/help/";

TEST(HelpGuide, EveryContextOpensACompiledPage)
{
    std::string project = read_text(guide + "plandor.hhp");
    const int contexts[] = {197, 214, 270, 1111, 1112, 1113, 1114, 1115, 1215, 1220, 1221, 1222, 1223};
    for (int context : contexts) {
        std::string page = help_topic_page(context);
        EXPECT_NE(page, "index.html") << context;
        EXPECT_FALSE(read_text(guide + page).empty()) << page;
        // The compiled manual maps the context number to that page.
        std::smatch m;
        std::regex define("#define (\\w+) " + std::to_string(context) + "\\b");
        ASSERT_TRUE(std::regex_search(project, m, define)) << context;
        EXPECT_NE(project.find(m[1].str() + "=" + page + "\n"), std::string::npos) << context << " " << page;
        EXPECT_NE(project.find("\n" + page + "\n"), std::string::npos) << page << " is not compiled";
    }
}

TEST(HelpGuide, EveryWindowAndDialogHasItsPage)
{
    const char *pages[] = {"main_window.html",     "save_dialog.html",      "batch_window.html",
                           "about.html",           "font_not_found.html",   "entities_points.html",
                           "entities_lines.html",  "entities_polygons.html", "entities_multipatch.html",
                           "entities_text.html",   "attributes_points.html", "text_attributes.html",
                           "filters.html",         "settings.html",         "xdata.html",
                           "user_tables.html",     "batch_mode.html"};
    std::string contents = read_text(guide + "toc.hhc");
    for (const char *page : pages) {
        std::string text = read_text(guide + page);
        EXPECT_NE(text.find("<h1>"), std::string::npos) << page;
        EXPECT_NE(contents.find(std::string("\"") + page + "\""), std::string::npos) << page << " is not in the contents";
    }
    // The batch page names every switch word of the usage text.
    std::string batch = read_text(guide + "batch_mode.html");
    for (const char *word : {"/SHP=", "/XYZ=", "/E=", "/AA", "/AXA", "/L=", "/P=", "/RG=", "/RG_FLAGS=", "/LOG=", "/H", "/N", "/X"})
        EXPECT_NE(batch.find(word), std::string::npos) << word;
}

TEST(HelpGuide, EveryLinkResolves)
{
    std::string project = read_text(guide + "plandor.hhp");
    std::regex file_line("\\n([a-z_]+\\.html)(?=\\n)");
    std::set<std::string> compiled;
    for (std::sregex_iterator i(project.begin(), project.end(), file_line), end; i != end; ++i)
        compiled.insert((*i)[1].str());
    ASSERT_GT(compiled.size(), 10u);
    std::regex href("href=\"([^\"#]+)");
    for (const std::string &page : compiled) {
        std::string text = read_text(guide + page);
        ASSERT_FALSE(text.empty()) << page;
        for (std::sregex_iterator i(text.begin(), text.end(), href), end; i != end; ++i) {
            std::string target = (*i)[1].str();
            if (target == "guide.css")
                continue;
            EXPECT_TRUE(compiled.count(target)) << page << " links to " << target;
        }
    }
}

} // namespace
