// Sound: the square waves of the shared speaker, how its one voice shares
// out tunes, and which tunes the game plays when, only with sound on and
// never in the menu's demonstration.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/speaker.h"
#include "player/cplayer.h"
#include "shell/brixelai.h"

namespace {

using platform::Speaker;

std::vector<int16_t> Play(Speaker& speaker, int count) {
    std::vector<int16_t> out(static_cast<size_t>(count), 99);
    speaker.fill(out.data(), count);
    return out;
}

// A tune as the speaker plays it with nothing else.
std::vector<int16_t> Alone(platform::SoundEvent event, int rate) {
    Speaker speaker(rate);
    speaker.start(event);
    return Play(speaker, static_cast<int>(speaker.samples_left()));
}

TEST(Speaker, EveryNoteIsASquareWaveOfItsPitchLoudnessAndLength) {
    for (int rate : {22050, 44100, 48000}) {
        for (int e = 0; e < platform::SoundEventCount; e++) {
            SCOPED_TRACE(std::to_string(rate) + " a second, tune " + std::to_string(e));
            const platform::Tune tune = platform::tune_of(static_cast<platform::SoundEvent>(e));
            Speaker speaker(rate);
            speaker.start(static_cast<platform::SoundEvent>(e));
            long long total = 0;
            for (int n = 0; n < tune.count; n++) {
                const platform::Note note = tune.notes[n];
                const int length = static_cast<int>(static_cast<long long>(note.ms) * rate / 1000);
                total += length;
                const std::vector<int16_t> s = Play(speaker, length);
                if (note.hz == 0) {
                    EXPECT_EQ(s, std::vector<int16_t>(s.size(), 0)) << "rest " << n;
                    continue;
                }
                // Runs of one level, each half a wave long, the whole ones
                // (all but the first and last) within a sample of it.
                const double half = rate / (2.0 * note.hz);
                std::vector<int> runs(1, 1);
                for (size_t i = 0; i < s.size(); i++) {
                    ASSERT_TRUE(s[i] == platform::SpeakerAmplitude || s[i] == -platform::SpeakerAmplitude)
                        << "note " << n << " sample " << i << " is " << s[i];
                    if (i > 0 && s[i] != s[i - 1]) {
                        runs.push_back(1);
                    } else if (i > 0) {
                        runs.back()++;
                    }
                }
                ASSERT_GE(runs.size(), 3u) << "note " << n;
                for (size_t r = 1; r + 1 < runs.size(); r++) {
                    EXPECT_NEAR(runs[r], half, 1.0) << "note " << n << " run " << r;
                }
            }
            EXPECT_EQ(speaker.samples_left(), 0);
            EXPECT_FALSE(speaker.playing());
            EXPECT_EQ(Play(speaker, 1000), std::vector<int16_t>(1000, 0));
            EXPECT_EQ(static_cast<long long>(Alone(static_cast<platform::SoundEvent>(e), rate).size()), total);
        }
    }
}

TEST(Speaker, AWaveOfWholeSamplesHasExactHalves) {
    // 523 Hz at 52300 a second: 100 samples a wave, 50 up and 50 down.
    const std::vector<int16_t> s = Alone(platform::SoundRows1, 52300);
    for (size_t i = 0; i < 2600; i++) {
        ASSERT_EQ(s[i], (i % 100) < 50 ? platform::SpeakerAmplitude : -platform::SpeakerAmplitude) << i;
    }
}

TEST(Speaker, SilentUntilStartedAndTheSameInAnyPieces) {
    Speaker speaker(44100);
    EXPECT_EQ(Play(speaker, 4096), std::vector<int16_t>(4096, 0));
    const std::vector<int16_t> whole = Alone(platform::SoundLevel, 44100);
    speaker.start(platform::SoundLevel);
    std::vector<int16_t> pieces;
    for (int n = 1; pieces.size() < whole.size() + 500; n = n * 3 % 1021 + 1) {
        const std::vector<int16_t> piece = Play(speaker, n);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(std::vector<int16_t>(pieces.begin(), pieces.begin() + whole.size()), whole);
    EXPECT_EQ(std::vector<int16_t>(pieces.begin() + whole.size(), pieces.end()),
              std::vector<int16_t>(pieces.size() - whole.size(), 0));

    // Skipping gives what filling would have given next.
    Speaker skipping(44100);
    skipping.start(platform::SoundLevel);
    skipping.skip(10007);
    EXPECT_EQ(skipping.samples_left(), static_cast<long long>(whole.size()) - 10007);
    EXPECT_EQ(Play(skipping, 5000), std::vector<int16_t>(whole.begin() + 10007, whole.begin() + 15007));
}

TEST(Speaker, OneVoiceSharedOut) {
    const int rate = 44100;
    const std::vector<int16_t> lock = Alone(platform::SoundLock, rate);
    const std::vector<int16_t> rows = Alone(platform::SoundRows2, rate);
    const std::vector<int16_t> level = Alone(platform::SoundLevel, rate);
    const std::vector<int16_t> over = Alone(platform::SoundGameOver, rate);
    auto joined = [](std::vector<int16_t> a, const std::vector<int16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto from = [](const std::vector<int16_t>& a, size_t at) { return std::vector<int16_t>(a.begin() + at, a.end()); };
    auto upto = [](const std::vector<int16_t>& a, size_t n) { return std::vector<int16_t>(a.begin(), a.begin() + n); };

    // Rows cut a lock short.
    Speaker speaker(rate);
    speaker.start(platform::SoundLock);
    EXPECT_EQ(Play(speaker, 100), upto(lock, 100));
    speaker.start(platform::SoundRows2);
    EXPECT_EQ(Play(speaker, static_cast<int>(rows.size())), rows);

    // A lock during rows is not heard; the level reached follows them.
    speaker.start(platform::SoundRows2);
    EXPECT_EQ(Play(speaker, 100), upto(rows, 100));
    speaker.start(platform::SoundLock);
    speaker.start(platform::SoundLevel);
    EXPECT_EQ(speaker.samples_left(), static_cast<long long>(rows.size() + level.size()) - 100);
    EXPECT_EQ(Play(speaker, static_cast<int>(rows.size() + level.size()) - 100), from(joined(rows, level), 100));
    EXPECT_FALSE(speaker.playing());

    // A lock after a lock starts again; a lock after rows that ended plays.
    speaker.start(platform::SoundLock);
    Play(speaker, 50);
    speaker.start(platform::SoundLock);
    EXPECT_EQ(Play(speaker, static_cast<int>(lock.size())), lock);
    speaker.start(platform::SoundRows2);
    Play(speaker, static_cast<int>(rows.size()));
    speaker.start(platform::SoundLock);
    EXPECT_EQ(Play(speaker, static_cast<int>(lock.size())), lock);

    // Game Over cuts everything short, the waiting tunes too.
    speaker.start(platform::SoundRows2);
    speaker.start(platform::SoundLevel);
    Play(speaker, 300);
    speaker.start(platform::SoundGameOver);
    EXPECT_EQ(Play(speaker, static_cast<int>(over.size()) + 10), joined(over, std::vector<int16_t>(10, 0)));

    // More rows than the speaker can keep waiting are dropped, not queued
    // without end.
    speaker.start(platform::SoundRows1);
    for (int i = 0; i < 100; i++) {
        speaker.start(platform::SoundRows4);
    }
    EXPECT_LT(speaker.samples_left(), 5 * static_cast<long long>(Alone(platform::SoundRows4, rate).size()));
}

TEST(Speaker, EachRowCountHasItsOwnTuneEachLongerAndHigher) {
    EXPECT_EQ(platform::rows_sound(1), platform::SoundRows1);
    EXPECT_EQ(platform::rows_sound(2), platform::SoundRows2);
    EXPECT_EQ(platform::rows_sound(3), platform::SoundRows3);
    EXPECT_EQ(platform::rows_sound(4), platform::SoundRows4);
    int last_ms = 0, last_top = 0;
    for (int rows = 1; rows <= 4; rows++) {
        const platform::Tune t = platform::tune_of(platform::rows_sound(rows));
        int ms = 0, top = 0;
        for (int n = 0; n < t.count; n++) {
            ms += t.notes[n].ms;
            top = std::max(top, t.notes[n].hz);
        }
        EXPECT_GT(ms, last_ms) << rows;
        EXPECT_GT(top, last_top) << rows;
        last_ms = ms;
        last_top = top;
    }
}

// The game on the headless twin, which notes every tune played.
class GameSounds : public ::testing::Test {
protected:
    void SetUp() override {
        twin.set_time_of_day(12, 0, 0, 50);  // two bars are dealt
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    }
    void TearDown() override { closegraph(); }

    std::vector<platform::SoundEvent> Heard() const {
        std::vector<platform::SoundEvent> events;
        for (const auto& s : twin.sounds())
            events.push_back(s.event);
        return events;
    }

    platform::HeadlessTwin twin;
};

TEST_F(GameSounds, OffUntilTurnedOnAndTheDeviceOpenOnlyWhileOn) {
    EXPECT_FALSE(platform::sound_on());
    EXPECT_FALSE(twin.sound_open());
    CPlayer p(160, 50);
    EXPECT_EQ(p.UpdField(5), 1);
    EXPECT_TRUE(Heard().empty());

    platform::set_sound(true);
    EXPECT_TRUE(platform::sound_on());
    EXPECT_TRUE(twin.sound_open());
    EXPECT_EQ(p.UpdField(5), 1);
    EXPECT_EQ(Heard(), std::vector<platform::SoundEvent>({platform::SoundLock}));

    platform::set_sound(false);
    EXPECT_FALSE(twin.sound_open());
    EXPECT_EQ(p.UpdField(5), 1);
    EXPECT_EQ(Heard().size(), 1u);

    // Turned on before the face opens, it opens with its sound device.
    closegraph();
    platform::set_sound(true);
    EXPECT_FALSE(twin.sound_open());
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    EXPECT_TRUE(twin.sound_open());
}

TEST_F(GameSounds, LocksRowsAndLevelsAsTheyHappen) {
    using platform::SoundEvent;
    platform::set_sound(true);
    struct Case {
        const char* what;
        int lines_before;
        int full_rows;  // rows already full at the bottom
        int gap_row;    // a row full but for where the bar lands (-1: none)
        int command;    // 5 drops, 9 only settles
        std::vector<SoundEvent> heard;
    } cases[] = {
        {"a drop on the floor", 0, 0, -1, 5, {platform::SoundLock}},
        {"a drop that fills a row", 0, 0, 19, 5, {platform::SoundLock, platform::SoundRows1}},
        {"two rows", 0, 2, -1, 9, {platform::SoundRows2}},
        {"three rows", 0, 3, -1, 9, {platform::SoundRows3}},
        {"four rows", 0, 4, -1, 9, {platform::SoundRows4}},
        {"a row that reaches level 2", 20, 1, -1, 9, {platform::SoundRows1, platform::SoundLevel}},
        {"a drop that fills a row and reaches level 2",
         20,
         0,
         19,
         5,
         {platform::SoundLock, platform::SoundRows1, platform::SoundLevel}},
        {"a row that stays on level 1", 19, 1, -1, 9, {platform::SoundRows1}},
        {"a move that changes nothing", 0, 0, -1, 0, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        clearviewport();
        CPlayer p(160, 50);
        for (int r = 0; r < t.full_rows; r++)
            for (int c = 0; c < 12; c++)
                p.PlayField.Field[c][19 - r] = 2;
        if (t.gap_row >= 0) {
            for (int c = 0; c < 12; c++)
                p.PlayField.Field[c][t.gap_row] = c >= 4 && c <= 7 ? 0 : 2;
        }
        p.PlayField.NumLines = static_cast<int16_t>(t.lines_before);
        const size_t before = twin.sounds().size();
        EXPECT_EQ(p.UpdField(t.command), 1);
        const std::vector<SoundEvent> all = Heard();
        EXPECT_EQ(std::vector<SoundEvent>(all.begin() + static_cast<long>(before), all.end()), t.heard);
    }
}

TEST_F(GameSounds, GravityLocksWithASound) {
    platform::set_sound(true);
    CPlayer p(160, 50);
    // The bar falls a row every 1.5 s from row 0 to row 18 and then rests.
    for (int step = 0; step < 40 && twin.sounds().empty(); step++) {
        twin.advance_ms(1500);
        EXPECT_EQ(p.UpdField(), 1);
    }
    EXPECT_EQ(Heard(), std::vector<platform::SoundEvent>({platform::SoundLock}));
    EXPECT_EQ(p.PlayField.Field[4][19], 1);
}

TEST_F(GameSounds, HushedPlaysNothing) {
    platform::set_sound(true);
    platform::hush_sound(true);
    CPlayer p(160, 50);
    EXPECT_EQ(p.UpdField(5), 1);
    EXPECT_TRUE(Heard().empty());
    platform::hush_sound(false);
    EXPECT_EQ(p.UpdField(5), 1);
    EXPECT_EQ(Heard().size(), 1u);
}

// The whole program: the menu's demonstration locks pieces for a minute in
// silence, then a game alone sounds its drop and its end.
TEST(ProgramSounds, TheDemonstrationIsSilentAndAGameIsNot) {
    platform::HeadlessTwin twin;
    platform::set_sound(true);
    const std::string down("\0P", 2);
    bool demo_played = false;
    twin.call(
        [&] {
            for (int c = 0; c < 12; c++)
                demo_played = demo_played || twin.pixel(339 + 16 * c + 8, 50 + 20 * 19 + 10) != 0;
        },
        59000);
    twin.keys(down, 1000);  // "Play alone"
    twin.keys("\r");
    twin.keys(" ", 100);    // drops the first piece
    twin.keys("q", 100);    // ends the game
    twin.keys("\r", 5000);  // leaves the results
    twin.keys("q", 100);    // ends the program
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_TRUE(twin.script_done());
    EXPECT_TRUE(demo_played);
    std::vector<platform::SoundEvent> heard;
    for (const auto& s : twin.sounds()) {
        EXPECT_GE(s.ms, 60000) << "a tune in the menu";
        heard.push_back(s.event);
    }
    EXPECT_EQ(heard, std::vector<platform::SoundEvent>({platform::SoundLock, platform::SoundGameOver}));
}

}  // namespace
