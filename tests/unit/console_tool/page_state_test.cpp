/*
 * Feeds report lines and link changes into a PageState and checks what it builds from them: the
 * setout list, previews, the current setout, recent reports and the JSON for the page. Order
 * matters: a list is handed out only once its closing line has come, and a new connection discards
 * what was read before. Two counters, Landed and ListEpoch, tell the page when what it holds is
 * out of date. The last test stands apart and covers IsPageCommand, which accepts a narrow set of
 * command lines.
 */
#include "web/page_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/web_server.h"

namespace pantrix::tool {
namespace {

// Sets the link before any report: reports fed while the link is NoPlugin do not make it Ready,
// and a move from NoPlugin to Loading drops the list already read.
PageState Fed(const std::vector<std::string>& reports, LinkState link = LinkState::Loading) {
    PageState state;
    state.OnLink(link);
    for (const std::string& report : reports) {
        state.OnReport(report, "20:16:02");
    }
    return state;
}

// The name of Set7 is "A] B", so a reader that stopped at the first closing bracket would cut it
// to "A" and fail on the rest of the line.
TEST(PageStateTest, AListBecomesTheSetoutsOnceItsClosingLineCame) {
    PageState state = Fed({"[Pantrix] Set0 [Potions] 3 entries, 30 items",
                           "[Pantrix] Set5 [Hunting kit] 12 entries, 143 items (current)",
                           "[Pantrix] Set7 [A] B] 1 entry, 1 item"});
    EXPECT_FALSE(state.Setouts());  // not closed yet
    state.OnReport("[Pantrix] 3 setouts, current Set5", "20:16:03");
    // ASSERT ends the test here if there is no list, because the next check dereferences the
    // optional.
    ASSERT_TRUE(state.Setouts());
    EXPECT_EQ(*state.Setouts(),
              (std::vector<ListedSetout>{
                  {0, "Potions", 3, 30}, {5, "Hunting kit", 12, 143}, {7, "A] B", 1, 1}}));
    EXPECT_EQ(state.Current(), 5);
    // Nothing here calls OnLink with Ready: the reports alone moved the link on from Loading.
    EXPECT_EQ(state.Link(), LinkState::Ready);

    // The next list replaces it whole; an empty save is an empty list, not "not read".
    state.OnReport("[Pantrix] 0 setouts, current Set0", "20:17:00");
    EXPECT_EQ(*state.Setouts(), std::vector<ListedSetout>{});
}

// The skipped line ends the list in place of the count line. Set0, read before it, is not shown as
// a partial list, and the report's text without its tag goes to the page as listError.
TEST(PageStateTest, AnUnreadableSaveEndsTheListWithoutSetouts) {
    const PageState state = Fed({"[Pantrix] Set0 [Potions] 3 entries, 30 items",
                                 "[Pantrix] Save data not readable, list skipped"});
    EXPECT_FALSE(state.Setouts());
    EXPECT_EQ(state.ToJson(0)["listError"], "Save data not readable, list skipped");
}

TEST(PageStateTest, LinesThatOnlyLookLikeAListAreNotSetouts) {
    const PageState state = Fed({"[Pantrix] Setout 90 does not exist, preview skipped",
                                 "[Pantrix] Set3 [x] 2 entry, 1 item",  // count and word differ
                                 "[Pantrix] Set4 [y] 1 entry, 1 item (current) extra",
                                 "Set5 [z] 1 entry, 1 item",  // no tag
                                 "[Pantrix] 1 setout, current Set4"});
    // The closing line speaks of 1 setout though no line was accepted. The count is not held
    // against the lines read: the list closes empty, and Set4 is still taken as current.
    EXPECT_EQ(*state.Setouts(), std::vector<ListedSetout>{});
    EXPECT_EQ(state.Current(), 4);
}

// "item 9 0 -> 10 (storage 4 -> 0: 6 short)" becomes 9, 0, 10, "4 -> 0" and "6 short": the
// bracketed part is divided at its colon, and without a colon the last field stays empty. The
// continued line gives the number but no name, so its items join the preview that the first line
// began.
TEST(PageStateTest, APreviewIsReadItemByItemAcrossItsReports) {
    const PageState state =
        Fed({"[Pantrix] Preview Set2 [Traps]: item 7 2 -> 5 (storage 40 -> 37), "
             "item 9 0 -> 10 (storage 4 -> 0: 6 short)",
             "[Pantrix] Preview Set2 continued: item 11 3 -> 0 (storage 0 -> 1: 2 dropped)",
             "[Pantrix] Preview Set2 done: storage short for 1 item, 1 item dropped; a refill is "
             "allowed here"});
    // Guards the at(2) below, which throws when the key is missing.
    ASSERT_EQ(state.Previews().count(2), 1U);
    EXPECT_EQ(state.Previews().at(2),
              (Preview{2,
                       "Traps",
                       {{"7", "2", "5", "40 -> 37", ""},
                        {"9", "0", "10", "4 -> 0", "6 short"},
                        {"11", "3", "0", "0 -> 1", "2 dropped"}},
                       "storage short for 1 item, 1 item dropped; a refill is allowed here"}));
}

TEST(PageStateTest, APreviewWithoutStorageOrChangesAndOneCutOffAreReadAsTheyCame) {
    const PageState state =
        Fed({"[Pantrix] Preview Set1 [Kit]: item 7 2 -> 5",
             "[Pantrix] Preview Set1 done: NoStock is on, storage is not touched; a refill is "
             "allowed here",
             "[Pantrix] Preview Set3 [Same]: no item changes",
             "[Pantrix] Preview Set3 done: storage has enough; a refill would be refused here: "
             "too far away from supply point",
             // Its start was not seen (the page connected meanwhile): not shown as a preview.
             "[Pantrix] Preview Set4 continued: item 1 0 -> 1",
             "[Pantrix] Preview Set4 done: storage has enough; a refill is allowed here"});
    EXPECT_EQ(state.Previews().at(1).items, (std::vector<PreviewItem>{{"7", "2", "5", "", ""}}));
    // "no item changes" is a finished preview with an empty item list, not a missing one; at(3)
    // would throw if it had been left out.
    EXPECT_TRUE(state.Previews().at(3).items.empty());
    EXPECT_EQ(state.Previews().count(4), 0U);
}

// Landed moves on when items or previews may have changed, ListEpoch when the list has to be read
// anew: a refill moves the first alone, a saved or renamed setout moves both. Checks are relative
// to values taken beforehand, so they do not depend on where the counters begin.
TEST(PageStateTest, RefillsAndUndosLandAndSetTheCurrentSetout) {
    PageState state = Fed({"[Pantrix] Pantrix form Set2 [Traps]"});
    const std::uint64_t landed = state.Landed();
    const std::uint64_t listed = state.ListEpoch();
    EXPECT_EQ(state.Current(), 2);
    state.OnReport("[Pantrix] Undo: back to before the refill from Set2 [Traps]", "t");
    EXPECT_EQ(state.Landed(), landed + 1);
    EXPECT_EQ(state.Current(), 2);
    // A refill on arriving at a camp lands like any other.
    state.OnReport("[Pantrix] Arrived at camp: Pantrix form Set4 [Kit]", "t");
    EXPECT_EQ(state.Landed(), landed + 2);
    EXPECT_EQ(state.Current(), 4);
    // What did not change the items does not land.
    state.OnReport("[Pantrix] Too far away from supply point", "t");
    state.OnReport("[Pantrix] Nothing to undo", "t");
    state.OnReport("[Pantrix] Arrived at camp: Player not in a playable stage, refill skipped",
                   "t");
    // One check for the three reports above: the count is still two up, from the undo and the
    // refill at the camp.
    EXPECT_EQ(state.Landed(), landed + 2);
    EXPECT_EQ(state.ListEpoch(), listed);
    // Files read again may change every preview and name another current setout: the page
    // reads both anew; so do a setout saved or renamed.
    for (const char* changed :
         {"[Pantrix] [Console] Reoload Plugin", "[Pantrix] Saved carried items as Set7 [Kit]",
          "[Pantrix] Renamed Set7 [Kit] to [Hunting]"}) {
        // Taken anew in each round, so every one of the reports has to move each counter by
        // exactly one.
        const std::uint64_t before = state.Landed();
        const std::uint64_t epoch = state.ListEpoch();
        state.OnReport(changed, "t");
        EXPECT_EQ(state.Landed(), before + 1) << changed;
        EXPECT_EQ(state.ListEpoch(), epoch + 1) << changed;
        EXPECT_EQ(state.ToJson(0)["listEpoch"], epoch + 1) << changed;
    }
    EXPECT_EQ(state.Current(), 4);  // until the list says otherwise
}

// After the game restarts, or another save is loaded, what was read is gone and what the page
// compares with has moved on: it asks for the list and its preview again.
TEST(PageStateTest, ANewConnectionOrAnotherSaveMakesThePageReadAgain) {
    const std::vector<std::string> read = {
        "[Pantrix] Set1 [Kit] 1 entry, 1 item (current)", "[Pantrix] 1 setout, current Set1",
        "[Pantrix] Preview Set1 [Kit]: no item changes",
        "[Pantrix] Preview Set1 done: storage has enough; a refill is allowed here"};
    // Each way starts from a fresh state that has a list, a preview and a current setout, so the
    // checks below cannot pass merely because nothing was read.
    for (const char* what : {"restart", "save loaded"}) {
        PageState state = Fed(read);
        const std::uint64_t landed = state.Landed();
        const std::uint64_t listed = state.ListEpoch();
        // The pointer is wrapped in a std::string to compare characters; == between two char
        // pointers would compare addresses.
        if (std::string(what) == "restart") {
            // Both steps are needed: losing the plug-in keeps the old list on show, and only the
            // return to Loading clears it.
            state.OnLink(LinkState::NoPlugin);
            state.OnLink(LinkState::Loading);
        } else {
            state.OnReport("[Pantrix] Loaded Save Slot 2", "t");
        }
        EXPECT_FALSE(state.Setouts()) << what;
        EXPECT_TRUE(state.Previews().empty()) << what;
        EXPECT_FALSE(state.Current()) << what;
        // Asks for a difference only, not for a step of one, as the restart goes through two link
        // changes.
        EXPECT_NE(state.Landed(), landed) << what;
        EXPECT_NE(state.ListEpoch(), listed) << what;
    }
}

TEST(PageStateTest, MalformedPreviewItemsAreKeptAsText) {
    // Each text lacks a piece of the form, such as the counts, a value beside the arrow or the
    // closing bracket. Each must still give exactly one item, so nothing that was reported
    // disappears from the preview.
    for (const char* item : {"item -> x", "item 7 -> 5", "item  -> ", "item 7", "item 7 2 ->",
                             "item", "item 7 2 -> 5 (storage", "item 7 2 -> 5 (storage )"}) {
        const PageState state = Fed({std::string("[Pantrix] Preview Set1 [A]: ") + item,
                                     "[Pantrix] Preview Set1 done: storage has enough; a refill "
                                     "is allowed here"});
        ASSERT_EQ(state.Previews().count(1), 1U) << item;
        ASSERT_EQ(state.Previews().at(1).items.size(), 1U) << item;
    }
    const PageState state = Fed({"[Pantrix] Preview Set1 [A]: item -> x",
                                 "[Pantrix] Preview Set1 done: storage has enough; a refill "
                                 "is allowed here"});
    // The whole text goes into the first field, which otherwise holds the item's number, and the
    // other four stay empty.
    EXPECT_EQ(state.Previews().at(1).items[0], (PreviewItem{"item -> x", "", "", "", ""}));
}

TEST(PageStateTest, ActionsSettledAreHandedToThePage) {
    PageState state;
    state.OnSettled(3, true);
    state.OnSettled(4, false);
    // nlohmann::json turns a list of pairs that each begin with a string into an object, so the
    // action numbers are expected as string keys.
    EXPECT_EQ(state.ToJson(0)["actions"], (nlohmann::json{{"3", "sent"}, {"4", "not sent"}}));
    // Settles 95 more, 97 in all. Only kShownReports of them are kept, the same limit as for
    // reports, so the object does not grow with the length of a session.
    for (std::uint64_t i = 5; i < 100; ++i) {
        state.OnSettled(i, true);
    }
    EXPECT_EQ(state.ToJson(0)["actions"].size(), kShownReports);
}

TEST(PageStateTest, TheLinkStatesAndANewConnectionForgetTheOldSave) {
    PageState state;
    EXPECT_EQ(state.ToJson(0)["link"], "none");
    state.OnLink(LinkState::Loading);
    EXPECT_EQ(state.ToJson(0)["link"], "loading");
    state.OnReport("[Pantrix] Set1 [Kit] 1 entry, 1 item", "t");
    state.OnReport("[Pantrix] 1 setout, current Set1", "t");
    EXPECT_EQ(state.ToJson(0)["link"], "ready");
    state.OnLink(LinkState::NoPlugin);
    EXPECT_TRUE(state.Setouts());  // still shown while no plug-in is there
    // A report that arrives after the link went down must not turn it back to Ready, or the page
    // would show a plug-in that is gone.
    state.OnReport("late", "t");
    EXPECT_EQ(state.Link(), LinkState::NoPlugin);
    state.OnLink(LinkState::Loading);
    EXPECT_FALSE(state.Setouts());
    EXPECT_FALSE(state.Current());
}

// Sequence numbers start at 1 and keep counting when old reports drop out: of 60 reports the last
// 50 stay, so the oldest is 60 - 50 + 1 = 11. ToJson takes the last number the page has seen and
// returns what lies above it, so 58 gives reports 59 and 60, and 0 gives all that are kept.
TEST(PageStateTest, KeepsTheLastFiftyReportsAndHandsOutOnlyNewOnes) {
    PageState state;
    for (int i = 1; i <= 60; ++i) {
        state.OnReport("report " + std::to_string(i), "20:00:" + std::to_string(i));
    }
    ASSERT_EQ(state.Reports().size(), kShownReports);
    EXPECT_EQ(state.Reports().front().text, "report 11");
    const nlohmann::json page = state.ToJson(58);
    ASSERT_EQ(page["reports"].size(), 2U);
    EXPECT_EQ(page["reports"][0]["text"], "report 59");
    EXPECT_EQ(page["reports"][0]["seq"], 59);
    EXPECT_EQ(page["reports"][1]["time"], "20:00:60");
    EXPECT_EQ(state.ToJson(0)["reports"].size(), kShownReports);
}

// The longest name accepted here has 39 characters and the one refused below has 40. U+202E may
// stand in a name, while a tab may not.
TEST(PageCommandsTest, OnlyThePagesOwnCommandsAreHandedOn) {
    for (const char* line :
         {"list", "undo", "default", "reload", "refill", "set 0", "set 79", "preview 2",
          "pantrix camp here", "pantrix where", "pantrix save 7", "pantrix save 7 Hunting kit",
          "pantrix rename 7 Hunting", "pantrix rename 79 123456789012345678901234567890123456789",
          "pantrix rename 0 \xE2\x80\xAEkcah"}) {
        EXPECT_TRUE(IsPageCommand(line)) << line;
    }
    // Matching is strict: numbers go from 0 to 79 without sign or leading zero, one blank
    // separates the words, and nothing may trail. "set 2\nquit" would otherwise carry a second
    // line behind a permitted one. The pantrix prefix is not optional either: "set 2" passes,
    // "pantrix set 2" does not.
    for (const char* line : {"quit",
                             "help",
                             "set 80",
                             "set 05",
                             "set",
                             "set -1",
                             "preview",
                             "pantrix set 2",
                             "set 2\nquit",
                             "set  2",
                             "list ",
                             "pantrix camp",
                             "pantrix camp here ",
                             "pantrix save",
                             "pantrix save 80",
                             "pantrix save 7 ",
                             "pantrix save 7  Kit",
                             "pantrix rename 7",
                             "pantrix rename 7 ",
                             "pantrix rename 7 a\tb",
                             "pantrix rename 79 1234567890123456789012345678901234567890",
                             "pantrix rename x Kit",
                             "pantrix where 5"}) {
        EXPECT_FALSE(IsPageCommand(line)) << line;
    }
}

}  // namespace
}  // namespace pantrix::tool
