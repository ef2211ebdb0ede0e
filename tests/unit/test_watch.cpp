// The idle watch's own decisions: its options, its delay in the settings
// file, the order in which it trusts the desktop's sources, the bookkeeping
// of the screen saver's inhibitions, and when it starts the saver. The
// desktops themselves are covered end to end.

#include <gtest/gtest.h>

#include "ConfigDir.h"
#include "HostShell.h"
#include "IdleWatch.h"
#include "Inhibitors.h"
#include "ProgramAccess.h"
#include "Settings.h"
#include "SysUtils.h"
#include "WatchShell.h"

namespace {
// Tables of good and bad input drive the option parser and the stored delay, and one test takes
// the delay through a real settings file. The choice of a source, the list of inhibitions and the
// watcher are then tried without a desktop. For the watcher, a test fires the callbacks of a fake
// source or hold by hand and reads what came of it from the counters and lines that the fixture's
// actions fill. Calling Again plays the alarm that ends a fresh delay.
std::vector<std::string> Words(std::initializer_list<const char*> Args) { return {Args.begin(), Args.end()}; }
}  // namespace

TEST(WatchArguments, WatchAndItsDelay)
{
    auto o = ParseHostArguments(Words({"-watch"}));
    EXPECT_EQ(o.Mode, hmWatch);
    EXPECT_FALSE(o.Idle);
    o = ParseHostArguments(Words({"--watch", "--idle", "14400"}));
    EXPECT_EQ(o.Mode, hmWatch);
    EXPECT_EQ(o.Idle, 14400);
    o = ParseHostArguments(Words({"-idle", "1", "-watch"}));
    EXPECT_EQ(o.Idle, 1);

    // The range is 1 to 14400, so 0 and 14401 are its nearest misses. The other rows leave the
    // number out, overflow it, add a letter to it, give a delay without the watch, or join the
    // watch to an option that doesn't go with it.
    const std::vector<std::vector<std::string>> bad = {
        Words({"-watch", "-idle"}),          Words({"-watch", "-idle", "0"}),
        Words({"-watch", "-idle", "14401"}), Words({"-watch", "-idle", "99999999999"}),
        Words({"-watch", "-idle", "5s"}),    Words({"-watch", "-idle", "-5"}),
        Words({"-idle", "5"}),               Words({"-idle", "5", "-root"}),
        Words({"-watch", "-fps"}),           Words({"-message", "hi", "-watch"}),
        Words({"-watch", "-display", ":1"}),  Words({"-speed", "99999999999"}),
    };
    for (const auto& args : bad) {
        try {
            ParseHostArguments(args);
            // This records the failure without leaving the loop, so one accepted row doesn't hide
            // the rows after it.
            ADD_FAILURE() << "accepted: " << args.back();
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

TEST(WatchDelay, StoredTextsAndTheirFallBack)
{
    struct Case {
        std::optional<std::string> stored;
        int seconds;
        bool noted;
    };
    // A missing value and an unusable one both give 600, but only the unusable one leaves a note,
    // and empty text counts as unusable. Hexadecimal is read too: 0x3c is 3 x 16 + 12 = 60. A
    // value out of range falls back to 600 and isn't clamped, so 14401 doesn't become 14400.
    const Case cases[] = {
        {std::nullopt, 600, false}, {"30", 30, false},       {"0x3c", 60, false},   {"14400", 14400, false},
        {"1", 1, false},            {"0", 600, true},        {"-30", 600, true},    {"14401", 600, true},
        {"ten", 600, true},         {"", 600, true},         {"99999999999", 600, true},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so a note left by one row can't pass for the next row's.
        std::string note;
        EXPECT_EQ(IdleDelayFromText(c.stored, note), c.seconds) << c.stored.value_or("(missing)");
        EXPECT_EQ(!note.empty(), c.noted) << c.stored.value_or("(missing)");
        EXPECT_EQ(note.find('\n'), std::string::npos);
    }
}

using WatchDelayFile = ConfigDirTest;

TEST_F(WatchDelayFile, ReadFromTheFileAndKeptByTheDialogsSave)
{
    // The same object serves every step, so a file written after the first load must still be seen
    // by the second.
    TIniFile ini(SettingsFileName);
    std::string note;
    EXPECT_EQ(LoadIdleDelay(ini, note), DefaultIdleDelay);   // no file at all
    WriteIni("[Config]\r\nBanner=50\r\nidledelay=45\r\n");
    EXPECT_EQ(LoadIdleDelay(ini, note), 45);
    EXPECT_TRUE(note.empty());
    // The dialog writes its own keys and leaves the watch's as it stands.
    SaveSettingsValues(ini, LoadSettingsValues(ini));
    EXPECT_EQ(LoadIdleDelay(ini, note), 45);
    // The raw bytes are compared because loading alone wouldn't show whether the key's lower case
    // and the line ending were kept.
    EXPECT_NE(ReadBytes(IniPath()).find("idledelay=45\r\n"), std::string::npos);
}

namespace {
class TFakeSource : public TIdleSource {
public:
    explicit TFakeSource(std::string N) : FName(std::move(N)) {}
    std::string Name() const override { return FName; }
    void Watch(unsigned Ms) override { WatchedMs = Ms; }
    unsigned WatchedMs = 0;

private:
    std::string FName;
};

// The openers are plain functions and can't capture anything, so they record their calls here; a
// test has to clear the list first.
std::vector<std::string> opened;

// Each value of the parameter gives a separate function of the same signature, so both kinds fit
// in one table. An opener that fails returns null and puts its reason in Why.
template <bool Offered>
std::unique_ptr<TIdleSource> FakeOpener(std::string& Why)
{
    opened.push_back(Offered ? "offered" : "lacking");
    if (!Offered) {
        Why = "not here";
        return nullptr;
    }
    return std::make_unique<TFakeSource>("fake");
}
}  // namespace

TEST(IdleChoice, FirstOfferedSourceInOrderElseEveryReason)
{
    std::string why;
    opened.clear();
    auto source = OpenFirstIdleSource(
        {{"A", FakeOpener<false>}, {"B", FakeOpener<true>}, {"C", FakeOpener<true>}}, why);
    ASSERT_TRUE(source);
    // The sources after the chosen one are never opened.
    EXPECT_EQ(opened, (std::vector<std::string>{"lacking", "offered"}));

    // The text from the call before must not show up here: why holds just this call's reasons, in
    // order, each after its source's name.
    EXPECT_FALSE(OpenFirstIdleSource({{"A", FakeOpener<false>}, {"B", FakeOpener<false>}}, why));
    EXPECT_EQ(why, "A: not here; B: not here");
}

TEST(Inhibitors, EachConnectionLiftsOnlyItsOwnAndAllOfThemWhenGone)
{
    TInhibitors list;
    EXPECT_EQ(list.Holding(), "");
    // The line break in the reason has to come out as a space, since Holding gives a single line.
    const auto player = list.Add(":1.5", "Player", "video\nis playing");
    const auto call = list.Add(":1.7", "", "call");
    const auto again = list.Add(":1.5", "Player", "");
    EXPECT_NE(player, 0u);
    EXPECT_NE(call, player);
    EXPECT_NE(again, player);
    // The oldest, on one line; a nameless program by its connection.
    EXPECT_EQ(list.Holding(), "inhibited by Player (video is playing)");

    // Lifting takes both the cookie and the connection that got it; either one wrong changes
    // nothing.
    EXPECT_FALSE(list.Remove(call, ":1.5"));   // another connection's cookie
    EXPECT_FALSE(list.Remove(999, ":1.7"));
    EXPECT_TRUE(list.Remove(player, ":1.5"));
    EXPECT_FALSE(list.Remove(player, ":1.5"));   // lifted once only

    // The first inhibition of :1.5 is already lifted, so the true result comes from the second.
    // That leaves the call as the oldest one.
    EXPECT_TRUE(list.OwnerGone(":1.5"));   // takes its other inhibition with it
    EXPECT_FALSE(list.Owns(":1.5"));
    EXPECT_EQ(list.Holding(), "inhibited by :1.7 (call)");
    EXPECT_FALSE(list.OwnerGone(":1.9"));
    EXPECT_TRUE(list.OwnerGone(":1.7"));
    EXPECT_TRUE(list.Empty());
}

TEST(Inhibitors, AConnectionHoldsABoundedNumber)
{
    TInhibitors list;
    // The long reasons fill the quota and also serve the length check below. A cookie of 0 means
    // refused, which is why real cookies are never 0.
    for (std::size_t i = 0; i < TInhibitors::MaxPerOwner; ++i)
        ASSERT_NE(list.Add(":1.5", "loop", std::string(1000, 'x')), 0u);
    EXPECT_EQ(list.Add(":1.5", "loop", ""), 0u);
    EXPECT_NE(list.Add(":1.6", "other", ""), 0u);   // others are not refused for it
    EXPECT_LE(list.Holding().size(), 200u);
    list.OwnerGone(":1.5");
    EXPECT_NE(list.Add(":1.5", "loop", ""), 0u);
}

namespace {
// An empty Line means that nothing holds the saver back.
class TFakeHold : public TIdleHold {
public:
    std::string Holding() override { return Line; }
    std::string Line;
};

// The watcher is declared last and so destroyed first, while the source and the counters its
// actions write to still exist.
struct IdleWatcher : ::testing::Test {
    TFakeSource source{"fake"};
    // Borrowed: SetUp hands the owning pointer to the watcher.
    TFakeHold* hold = nullptr;
    int started = 0;
    bool running = false;
    std::vector<std::string> said, lost;
    std::unique_ptr<TIdleWatcher> watcher;

    void SetUp() override
    {
        auto h = std::make_unique<TFakeHold>();
        hold = h.get();
        std::vector<std::unique_ptr<TIdleHold>> holds;
        holds.push_back(std::move(h));
        TIdleWatcher::TActions actions;
        actions.SaverRunning = [this] { return running; };
        // Marks the saver as running, as a real start would. Nothing resets it, so a test that
        // wants a second start must clear running itself.
        actions.StartSaver = [this] {
            ++started;
            running = true;
        };
        actions.Say = [this](const std::string& Line) { said.push_back(Line); };
        actions.Lost = [this](const std::string& Why) { lost.push_back(Why); };
        watcher = std::make_unique<TIdleWatcher>(source, std::move(holds), 5000, actions);
    }
};
}  // namespace

TEST_F(IdleWatcher, StartsOnceAnIdleAndAgainAfterTheNext)
{
    EXPECT_EQ(source.WatchedMs, 5000u);
    source.OnIdle();
    EXPECT_EQ(started, 1);
    source.OnIdle();   // the saver still runs: no second one
    EXPECT_EQ(started, 1);
    source.OnActive();
    running = false;   // the input ended it
    source.OnIdle();
    EXPECT_EQ(started, 2);
}

TEST_F(IdleWatcher, AHoldKeepsTheSaverBackAndItsEndGivesAFreshDelay)
{
    hold->Line = "inhibited by Player";
    source.OnIdle();
    source.OnIdle();
    EXPECT_EQ(started, 0);
    EXPECT_EQ(said, (std::vector<std::string>{"the saver waits: inhibited by Player"}));

    hold->Line.clear();
    // Line is cleared before the release is announced, so a watcher that asks the hold again finds
    // it free.
    hold->OnReleased();
    EXPECT_EQ(started, 0);   // not at once: the delay starts over
    EXPECT_TRUE(TTestAccess<TIdleWatcher>::Waiting(*watcher));
    watcher->Again();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(TTestAccess<TIdleWatcher>::Waiting(*watcher));
}

TEST_F(IdleWatcher, InputDuringTheFreshDelayCancelsIt)
{
    hold->Line = "inhibited by Player";
    source.OnIdle();
    hold->Line.clear();
    hold->OnReleased();
    source.OnActive();
    EXPECT_FALSE(TTestAccess<TIdleWatcher>::Waiting(*watcher));
    // The input has already ended the wait, so an alarm that still arrives must start nothing.
    watcher->Again();   // a late alarm
    EXPECT_EQ(started, 0);
}

TEST_F(IdleWatcher, TheDesktopsLossIsPassedOn)
{
    // The source and the hold each report their own loss, and both must reach the one Lost action
    // with the text unchanged.
    source.OnLost("lost the connection to the compositor");
    hold->OnLost("lost the connection to the session bus");
    EXPECT_EQ(lost, (std::vector<std::string>{"lost the connection to the compositor",
                                              "lost the connection to the session bus"}));
}
