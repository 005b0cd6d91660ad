/*
 * Feeds the audio checker made-up recordings together with matching log texts and looks at its
 * verdict. A recording starts as a noise bed, then loud tones or silent stretches are written over
 * it at chosen seconds; the log lines name the same moments as frame numbers. The tests cover
 * which logged sounds are measured, whether the level rises where the log says so, and how silent
 * stretches and recordings that end too early are reported.
 */
#include "audiocheck/audiocheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace audiocheck_test {

// Frames a second, shared by the recordings and the log lines, so that second 3 is frame 66150 in
// both.
constexpr int kRate = 22050;

// Interleaved stereo 16-bit frames and the layout that views them.
struct Wav {
  std::vector<int16_t> samples;
  // The view points into samples and doesn't own them, so it must not outlive the Wav or a resize
  // of the vector. A frame is a left and a right sample, hence the division by two.
  sndgen::WavLayout layout() const {
    sndgen::WavLayout view;
    view.channels = 2;
    view.rate = kRate;
    view.bits = 16;
    view.data = reinterpret_cast<const uint8_t*>(samples.data());
    view.frames = static_cast<uint32_t>(samples.size() / 2);
    return view;
  }
};

// A noise bed of seconds at amplitude bed.
Wav noiseBed(double seconds, int bed) {
  Wav wav;
  // The fixed seed gives the same bed each time, so a verdict doesn't change from run to run.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-bed, bed);
  wav.samples.resize(static_cast<size_t>(seconds * kRate) * 2);
  for (int16_t& s : wav.samples) s = static_cast<int16_t>(noise(random));
  return wav;
}

// Overwrites the bed instead of mixing with it, so a silent stretch is exactly zero in both
// channels. The tone peaks at 12000, fifteen times the bed of 800 used below, which makes its
// start a clear rise. A stretch that runs beyond the recording is cut off at its end.
void fill(Wav* wav, double atSeconds, double seconds, bool tone) {
  const size_t first = static_cast<size_t>(atSeconds * kRate);
  for (size_t f = first; f < first + static_cast<size_t>(seconds * kRate) && 2 * f + 1 < wav->samples.size(); ++f) {
    const auto s = tone ? static_cast<int16_t>(12000 * std::sin(2 * M_PI * 233.0 * static_cast<double>(f) / kRate)) : 0;
    wav->samples[2 * f] = wav->samples[2 * f + 1] = s;
  }
}
void burst(Wav* wav, double atSeconds, double seconds) { fill(wav, atSeconds, seconds, true); }
void silence(Wav* wav, double atSeconds, double seconds) { fill(wav, atSeconds, seconds, false); }

std::string event(int id, double atSeconds) {
  return "AUDIO_Event " + std::to_string(id) + " args 4 frame " + std::to_string(static_cast<int>(atSeconds * kRate)) +
         "\n";
}

const std::string kCrowdStart = "AUDIO_UpdateCrowd send 100 0 0 frame 0\n";

TEST(AudioCheck, AnnouncementsAreCheckedAtTheirFirstPiece) {
  auto wav = noiseBed(10, 800);
  burst(&wav, 3.25, 1);  // a streamed voice starts a little after its logged frame
  const auto piece = [](const char* text, const char* event, double atSeconds) {
    return std::string("piece \"") + text + "\" on stream 1 (event " + event + ", group 0) at frame " +
           std::to_string(static_cast<int>(atSeconds * kRate)) + "\n";
  };
  // The second piece of the goal call lies in the burst (no rise there), a
  // faceoff call of the commentator is not checked by default.
  const std::string log = kCrowdStart + piece("Goal scored by", "0x0707e000", 3) + piece("Halloran", "0x0707e000", 3) +
                          piece("He scores!", "0x03030005", 5) + piece("Goal scored by", "0x0707e000", 7);
  const std::vector<audiocheck::LoggedEvent> events = audiocheck::ParseEvents(log);
  // Four pieces give three events: the second piece of the first goal call has the same event and
  // frame as the first and isn't listed again.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].id, 0x0707E000);
  EXPECT_EQ(events[0].frame, 3u * kRate);
  EXPECT_TRUE(events[0].piece);
  EXPECT_EQ(events[1].id, 0x03030005);
  const audiocheck::Report report = audiocheck::Check(wav.layout(), log, {});
  // The default options drop the commentator's call at 5 s, which leaves the goal calls at 3 s and
  // 7 s.
  ASSERT_EQ(report.events.size(), 2u) << audiocheck::Describe(report);
  EXPECT_TRUE(report.events[0].rose);
  EXPECT_FALSE(report.events[1].rose);  // no sound at the second call
  EXPECT_FALSE(report.ok());
}

TEST(AudioCheck, BurstsAtTheLoggedFramesPass) {
  auto wav = noiseBed(10, 800);
  burst(&wav, 3, 1);
  burst(&wav, 7, 1);
  // Event 74 at 1 s has no burst, yet the report passes, as this event isn't one of those
  // measured. Events 109 and 1037 are.
  const std::string log = kCrowdStart + event(74, 1) + event(109, 3) + "other line\n" + event(1037, 7);
  const audiocheck::Report report = audiocheck::Check(wav.layout(), log, {});
  EXPECT_TRUE(report.ok()) << audiocheck::Describe(report);
  ASSERT_EQ(report.events.size(), 2u);
  EXPECT_EQ(report.events[0].line, 3);
  EXPECT_EQ(report.events[1].line, 5);
}

TEST(AudioCheck, LateOrMissingBurstFailsNamingTheLine) {
  auto wav = noiseBed(10, 800);
  burst(&wav, 3.5, 1);  // 0.5 s after its logged frame
  // The first event has a burst that comes too late, the second none at all; each must give a
  // failure of its own.
  const std::string log = kCrowdStart + event(109, 3) + event(109, 7);
  const audiocheck::Report report = audiocheck::Check(wav.layout(), log, {});
  ASSERT_EQ(report.failures.size(), 2u) << audiocheck::Describe(report);
  EXPECT_NE(report.failures[0].find("line 2:"), std::string::npos);
  EXPECT_NE(report.failures[1].find("line 3:"), std::string::npos);
}

TEST(AudioCheck, SilentGapAndShortWavFail) {
  auto wav = noiseBed(10, 800);
  burst(&wav, 3, 1);
  // The gap begins a second after the burst has ended, so the event itself passes and the silence
  // is the only failure.
  silence(&wav, 5, 2.1);
  const audiocheck::Report gap = audiocheck::Check(wav.layout(), kCrowdStart + event(109, 3), {});
  ASSERT_EQ(gap.failures.size(), 1u);
  EXPECT_NE(gap.failures[0].find("silent stretch"), std::string::npos);
  // The start of the gap may be off by 441 frames, a fiftieth of a second.
  EXPECT_NEAR(gap.silenceFrame, 5 * kRate, kRate / 50);

  auto full = noiseBed(10, 800);
  burst(&full, 3, 1);
  // The recording lasts 10 s, so the event at 12 s can't be measured and has to fail rather than
  // be skipped. The one at 3 s passes.
  const audiocheck::Report past = audiocheck::Check(full.layout(), kCrowdStart + event(109, 3) + event(109, 12), {});
  ASSERT_EQ(past.failures.size(), 1u);
  EXPECT_NE(past.failures[0].find("past the end"), std::string::npos);
}

TEST(AudioCheck, AGoallessMatchHasNothingToCheckAndPasses) {
  auto wav = noiseBed(10, 800);
  const audiocheck::Report none = audiocheck::Check(wav.layout(), kCrowdStart + event(74, 3), {});
  EXPECT_TRUE(none.ok()) << audiocheck::Describe(none);
  // A report without measured events is a pass with its own flag, so that it can be told from one
  // where events were measured and rose.
  EXPECT_TRUE(none.nothingToCheck);
  EXPECT_NE(audiocheck::Describe(none).find("nothing to check"), std::string::npos);
  EXPECT_TRUE(audiocheck::Check(wav.layout(), "", {}).nothingToCheck);
  // Nothing to measure does not hide a silent stretch.
  silence(&wav, 4, 2.5);
  // The two results are independent: nothingToCheck speaks of events alone, while ok() also takes
  // in the silence.
  const audiocheck::Report gap = audiocheck::Check(wav.layout(), kCrowdStart, {});
  EXPECT_TRUE(gap.nothingToCheck);
  EXPECT_FALSE(gap.ok());
}

// The stream number matters here: a piece is judged by what was playing before it, so pieces and
// the end lines below must name the same stream.
std::string streamPiece(int stream, const char* event, double atSeconds) {
  return "piece \"Line\" on stream " + std::to_string(stream) + " (event " + event + ", group 0) at frame " +
         std::to_string(static_cast<int>(atSeconds * kRate)) + "\n";
}
std::string ends(int stream, double atSeconds) {
  return "stream " + std::to_string(stream) + " ends at frame " + std::to_string(static_cast<int>(atSeconds * kRate)) +
         "\n";
}

TEST(AudioCheck, PlayByPlayPiecesAfterAQuietSecondAreMeasured) {
  // Both bursts start 0.1 s after the frame of a logged piece, at 2 s and 6.5 s; the piece at 9 s
  // gets none.
  auto wav = noiseBed(12, 800);
  burst(&wav, 2.1, 1);
  burst(&wav, 6.6, 1);
  // 2 s: checked (quiet from the start). 3.5 s: half a second after the
  // last end, and 4.2 s: while a piece plays, both left alone. 6.5 s: checked
  // and rises. 9 s: checked (the announcer, stream 1, fell quiet 1.1 s
  // before), no voice there. 11 s: the announcer still speaks, left alone.
  const std::string log = kCrowdStart + streamPiece(0, "0x03030002", 2) + ends(0, 3) + streamPiece(0, "0x03030004", 3.5) +
                          streamPiece(0, "0x03030006", 4.2) + ends(0, 4.5) + streamPiece(0, "0x03030002", 6.5) +
                          ends(0, 7.5) + streamPiece(1, "0x03030009", 7.6) + ends(1, 7.9) +
                          streamPiece(0, "0x03030004", 9) + ends(0, 10) + streamPiece(1, "0x03030009", 10.2) +
                          streamPiece(0, "0x03030004", 11);
  const std::vector<audiocheck::LoggedEvent> events = audiocheck::ParseEvents(log);
  // Stream ends are parsed into the same list as pieces, in log order, so the checker can tell how
  // long the voices have been quiet.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].stream, 0);
  EXPECT_TRUE(events[0].piece);
  EXPECT_TRUE(events[1].streamEnd);
  EXPECT_EQ(events[1].stream, 0);
  audiocheck::Options commentary;
  commentary.playByPlay = true;
  const audiocheck::Report report = audiocheck::Check(wav.layout(), log, commentary);
  ASSERT_EQ(report.events.size(), 3u) << audiocheck::Describe(report);
  EXPECT_EQ(report.events[0].frame, 2u * kRate);
  EXPECT_EQ(report.events[1].frame, static_cast<uint32_t>(6.5 * kRate));
  EXPECT_EQ(report.events[2].frame, 9u * kRate);
  EXPECT_TRUE(report.events[0].playByPlay && report.events[0].rose);
  EXPECT_TRUE(report.events[1].rose);
  EXPECT_FALSE(report.events[2].rose);
  ASSERT_EQ(report.failures.size(), 1u);
  // Counting the crowd line as 1, the piece at 9 s is the eleventh line of the log.
  EXPECT_NE(report.failures[0].find("line 11:"), std::string::npos) << report.failures[0];
  EXPECT_NE(audiocheck::Describe(report).find("commentary 0x03030002 frame 44100"), std::string::npos);

  // The same log under default options: without playByPlay none of these pieces is measured.
  EXPECT_TRUE(audiocheck::Check(wav.layout(), log, {}).nothingToCheck) << "the commentary is measured when asked for";
}

TEST(AudioCheck, SilenceBeforeTheCrowdStartsIsNotCounted) {
  auto wav = noiseBed(10, 800);
  silence(&wav, 0, 3);
  burst(&wav, 5, 1);
  // The crowd starts at frame 66150, just where the silence ends, so none of the three silent
  // seconds is counted.
  const std::string log = "AUDIO_UpdateCrowd send 100 0 0 frame " + std::to_string(3 * kRate) + "\n" + event(109, 5);
  EXPECT_TRUE(audiocheck::Check(wav.layout(), log, {}).ok());
  EXPECT_TRUE(audiocheck::Check(wav.layout(), event(109, 5), {}).ok()) << "without a crowd line: from the first sound";
  // The same recording fails once the log puts the crowd's start at frame 0, because the first
  // three seconds then count as a silent stretch.
  EXPECT_FALSE(audiocheck::Check(wav.layout(), kCrowdStart + event(109, 5), {}).ok()) << "the crowd started at frame 0";
}

}  // namespace audiocheck_test
