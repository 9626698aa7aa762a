// The converter that one-shot sounds and speech share: input fed in pieces, as the speech
// synthesiser delivers it, comes out at the device format to its exact converted length, its
// last frames included, and a cleared converter starts a new input.
#include <gtest/gtest.h>
#include <kvr_audio_convert.h>
#include <kvr_audio_host.h>

#include <SDL.h>

#include <vector>

namespace {

// Mono input of `frames` frames put `piece` frames at a time, read out as it comes.
std::vector<int16_t> Convert(KvrAudioConverter& convert, int frames, int piece) {
  const std::vector<int16_t> input(static_cast<size_t>(frames), 5000);  // mono, a level signal
  std::vector<int16_t> out, chunk(1000);
  for (int done = 0; done < frames; done += piece) {
    const int n = std::min(piece, frames - done);
    EXPECT_TRUE(convert.Put(input.data() + done, n * 2));
    while (const int got = convert.Get(chunk.data(), static_cast<int>(chunk.size())))
      out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  EXPECT_TRUE(convert.Finish());
  while (const int got = convert.Get(chunk.data(), static_cast<int>(chunk.size())))
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  return out;
}

TEST(AudioConverter, PiecesComeOutWholeToTheLastFrame) {
  struct Case {
    int rate, frames, piece;
  };
  for (const Case c : {Case{22050, 5292, 5292}, Case{22050, 7001, 313}, Case{16000, 4000, 1024}, Case{44100, 999, 100}}) {
    KvrAudioConverter convert(AUDIO_S16SYS, 1, c.rate);
    ASSERT_TRUE(convert.Valid());
    const std::vector<int16_t> out = Convert(convert, c.frames, c.piece);
    const size_t expected = (static_cast<size_t>(c.frames) * KvrAudioRate() + c.rate / 2) / c.rate;
    ASSERT_EQ(out.size(), 2 * expected) << c.rate << " " << c.frames;
    // The input's last frames reach the output: up to the step into silence that ends it, the
    // tail is the level in both channels.
    EXPECT_NEAR(out[out.size() - 16], 5000, 1000) << c.rate;
    EXPECT_NEAR(out[out.size() - 15], 5000, 1000) << c.rate;
  }
}

TEST(AudioConverter, AClearedConverterStartsAnewAndRefusesPartFrames) {
  KvrAudioConverter convert(AUDIO_S16SYS, 2, 22050);
  std::vector<int16_t> stereo(2 * 3000, 5000), out(20000);
  ASSERT_TRUE(convert.Put(stereo.data(), 400));
  ASSERT_TRUE(convert.Finish());
  EXPECT_FALSE(convert.Put(stereo.data(), 4));  // the input has ended
  convert.Clear();
  EXPECT_FALSE(convert.Put(stereo.data(), 3));  // not a whole frame
  ASSERT_TRUE(convert.Put(stereo.data(), static_cast<int>(stereo.size() * 2)));
  ASSERT_TRUE(convert.Finish());
  EXPECT_EQ(convert.Get(out.data(), static_cast<int>(out.size())), 2 * 6000);
}

}  // namespace
