/*
 * Tests how the plug-in base carries host buffers into ProcessAudio and back: binding input and
 * output pointers, converting 32-bit samples through per-channel scratch, cutting overlong runs
 * into block-sized chunks, the direct path on the host's own arrays, and bypass copying with a
 * latency delay. AudioPlug and FloatPlug are probes: they double or halve samples so each result
 * shows which path ran, and they log call counts, frame counts and input pointers. Each run needs
 * its bindings made again, since a binding lasts one block; SetBlockFrames sizes the scratch that
 * unbound, disconnected and 32-bit channels read. AllocationScope checks that binding and
 * processing never touch the heap.
 */
#include "TestPlug.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
// Marks output samples that a block must leave alone; no ramp used here reaches -7, so any write
// past the frame count shows.
constexpr float kSentinel = -7.0f;

// Doubles every input sample into its output and logs each call, without allocating.
class AudioPlug : public TestPlug
{
public:
  explicit AudioPlug(const char* channelIO = "1-1 2-2") : TestPlug(1, channelIO) {}

  // Computes every output before touching an input, then fills the inputs with 99. A later block
  // that still read those marks would show the scratch had not been refreshed.
  void ProcessAudio(double** inputs, double** outputs, int frames) override
  {
    // Only the first kLogged calls are logged, so the arrays never overrun; calls keeps counting
    // past that.
    if (calls < kLogged)
    {
      callFrames[calls] = frames;
      callInput0[calls] = inputs[0];
    }
    ++calls;
    for (int c = 0; c < NOutChannels(); ++c)
      for (int s = 0; s < frames; ++s)
        outputs[c][s] = 2.0 * inputs[c][s];
    // Processing in place, as the product does, leaves its marks in the inputs.
    for (int c = 0; c < NInChannels(); ++c)
      for (int s = 0; s < frames; ++s)
        inputs[c][s] = 99.0;
  }

  void ConnectAll()
  {
    // The true argument connects every channel from index 0; the tests then disconnect single
    // channels with false.
    ConnectInputChannels(0, NInChannels(), true);
    ConnectOutputChannels(0, NOutChannels(), true);
  }

  static constexpr int kLogged = 8;
  int calls = 0;
  std::array<int, kLogged> callFrames{};
  std::array<double*, kLogged> callInput0{};
};

// Gives start, start + 0.25, start + 0.5 and so on; Ramp(8, 1.0) ends at 2.75, so out0[7] is
// expected to be 5.5.
std::vector<double> Ramp(int frames, double start)
{
  std::vector<double> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    samples[static_cast<std::size_t>(i)] = start + 0.25 * i;
  return samples;
}

std::vector<float> RampFloat(int frames, float start)
{
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    samples[static_cast<std::size_t>(i)] = start + 0.25f * static_cast<float>(i);
  return samples;
}
}

TEST(AudioPath, DisconnectedInputReadsZeroedScratchEveryBlock)
{
  AudioPlug plug;
  plug.SetBlockFrames(8);
  plug.ConnectAll();
  // Disconnects input 1 alone; the pointer array still holds two entries, and the test checks that
  // only the first one is taken.
  plug.ConnectInputChannels(1, 1, false);
  std::vector<double> left = Ramp(8, 1.0), unused = Ramp(8, 5.0), out0(8), out1(8, 3.0);
  double* ins[] = {left.data(), unused.data()};
  double* outs[] = {out0.data(), out1.data()};
  const std::vector<double> ramp = Ramp(8, 1.0);
  for (int block = 0; block < 2; ++block)
  {
    std::copy(ramp.begin(), ramp.end(), left.begin()); // the plug-in wrote into it
    plug.BindInputBuffers(0, 2, ins, 8);
    plug.BindOutputBuffers(0, 2, outs);
    plug.RunProcessing(8);
    EXPECT_EQ(plug.callInput0[static_cast<std::size_t>(block)], left.data()) << "channel 0 takes the first pointer";
    EXPECT_EQ(out0[7], 2.0 * (1.0 + 0.25 * 7));
    // In block 1 this also proves the scratch is zeroed every block, because block 0's
    // ProcessAudio wrote 99 into it.
    for (double sample : out1)
      ASSERT_EQ(sample, 0.0) << "block " << block;
  }
  EXPECT_EQ(unused[0], 5.0) << "the disconnected channel consumed no pointer";

  // A connected channel bound to no buffer reads silence, even where an earlier 32-bit
  // block left samples in its scratch.
  std::vector<float> loud(8, 1.0f);
  float* ins32[] = {loud.data()};
  // A 32-bit block converts into channel 0's scratch, so the 1.0 samples stay there and the null
  // binding below must still read silence.
  plug.BindInputBuffers(0, 1, ins32, 8);
  plug.BindOutputBuffers(0, 2, outs);
  plug.RunProcessing(8);
  ASSERT_EQ(out0[0], 2.0);
  double* none[] = {nullptr};
  plug.BindInputBuffers(0, 1, none, 8);
  plug.BindOutputBuffers(0, 2, outs);
  plug.RunProcessing(8);
  EXPECT_EQ(out0[0], 0.0);

  // Only connected channels take pointers: with channel 0 disconnected, channel 1
  // takes the first.
  plug.ConnectInputChannels(0, 2, true);
  plug.ConnectInputChannels(0, 1, false);
  std::vector<double> right = Ramp(8, 2.0);
  double* rightOnly[] = {right.data()};
  // With channel 0 disconnected, the single pointer goes to channel 1: Ramp(8, 2.0) starts at 2.0,
  // so out1[0] is 4.0 while out0 reads zero.
  plug.BindInputBuffers(0, 2, rightOnly, 8);
  plug.BindOutputBuffers(0, 2, outs);
  plug.RunProcessing(8);
  EXPECT_EQ(out0[0], 0.0);
  EXPECT_EQ(out1[0], 4.0);
}

TEST(AudioPath, HostBuffersAreProcessedDirectlyOnlyWhenEveryChannelHasOne)
{
  AudioPlug plug;
  plug.SetBlockFrames(8);
  plug.ConnectAll();
  std::vector<double> left = Ramp(8, 1.0), right = Ramp(8, -1.0), out0(8, 3.0), out1(8, 3.0);
  double* ins[] = {left.data(), right.data()};
  double* outs[] = {out0.data(), out1.data()};
  // Succeeds only with 1 to block-size frames, a non-null buffer for every channel and every
  // channel connected; each rejected call below breaks one of these.
  ASSERT_TRUE(plug.RunProcessingOnHostBuffers(ins, 2, outs, 2, 8));
  EXPECT_EQ(plug.callInput0[0], left.data()) << "the plug-in reads the host's buffer";
  EXPECT_EQ(out0[7], 2.0 * (1.0 + 0.25 * 7));
  EXPECT_EQ(out1[0], -2.0);
  EXPECT_EQ(ins[0], left.data()) << "the host's pointer array stays as it was";

  // Anything else is left to the bindings and RunProcessing, and nothing is processed.
  left = Ramp(8, 1.0);
  std::fill(out0.begin(), out0.end(), 3.0);
  EXPECT_FALSE(plug.RunProcessingOnHostBuffers(ins, 2, outs, 2, 9)) << "longer than the block size";
  EXPECT_FALSE(plug.RunProcessingOnHostBuffers(ins, 2, outs, 2, 0)) << "no frames";
  EXPECT_FALSE(plug.RunProcessingOnHostBuffers(ins, 1, outs, 2, 8)) << "a channel without a buffer";
  double* missing[] = {left.data(), nullptr};
  EXPECT_FALSE(plug.RunProcessingOnHostBuffers(missing, 2, outs, 2, 8)) << "a null buffer";
  plug.ConnectOutputChannels(1, 1, false);
  EXPECT_FALSE(plug.RunProcessingOnHostBuffers(ins, 2, outs, 2, 8)) << "a disconnected channel";
  // Only the first, accepted call reached ProcessAudio, and out0 kept its 3.0 fill, so a rejected
  // call writes nothing.
  EXPECT_EQ(plug.calls, 1);
  EXPECT_EQ(out0[0], 3.0);
}

// Takes 32-bit samples itself: halves them, so a converted block would show as doubled.
class FloatPlug : public AudioPlug
{
public:
  // Returns true to take the block at 32 bits. Halving instead of doubling tells this path apart
  // from a conversion through ProcessAudio.
  bool ProcessAudio32(float** inputs, float** outputs, int frames) override
  {
    ++floatCalls;
    floatInput0 = inputs[0];
    for (int c = 0; c < NOutChannels(); ++c)
      for (int s = 0; s < frames; ++s)
        outputs[c][s] = 0.5f * inputs[c][s];
    return true;
  }
  int floatCalls = 0;
  const float* floatInput0 = nullptr;
};

TEST(AudioPath, ThirtyTwoBitHostBuffersGoDirectlyOnlyToAPlugInThatTakesThem)
{
  std::vector<float> left = RampFloat(8, 1.0f), right = RampFloat(8, -1.0f), out0(8, 3.0f), out1(8, 3.0f);
  float* ins[] = {left.data(), right.data()};
  float* outs[] = {out0.data(), out1.data()};

  AudioPlug converting;
  converting.SetBlockFrames(8);
  converting.ConnectAll();
  // A plug-in that does not override ProcessAudio32 makes the direct 32-bit call fail without
  // processing, so calls stays 0 and out0 keeps 3.0.
  EXPECT_FALSE(converting.RunProcessingOnHostBuffers(ins, 2, outs, 2, 8))
      << "a plug-in without a 32-bit path is left to the conversions";
  EXPECT_EQ(converting.calls, 0);
  EXPECT_EQ(out0[0], 3.0f);

  FloatPlug plug;
  plug.SetBlockFrames(8);
  plug.ConnectAll();
  ASSERT_TRUE(plug.RunProcessingOnHostBuffers(ins, 2, outs, 2, 8));
  EXPECT_EQ(plug.floatInput0, left.data()) << "the plug-in reads the host's buffer";
  EXPECT_EQ(plug.calls, 0) << "and nothing goes through the 64-bit path";
  EXPECT_EQ(out0[7], 0.5f * (1.0f + 0.25f * 7));
  EXPECT_EQ(out1[0], -0.5f);

  // In place channel by channel is fine; an output that is the other channel's input
  // would be overwritten before that channel reads it.
  float* inPlace[] = {left.data(), right.data()};
  // Output c equal to input c passes, because each channel reads its own samples before it writes
  // them.
  EXPECT_TRUE(plug.RunProcessingOnHostBuffers(ins, 2, inPlace, 2, 8));
  float* crossed[] = {right.data(), left.data()};
  EXPECT_FALSE(plug.RunProcessingOnHostBuffers(ins, 2, crossed, 2, 8));
  EXPECT_FALSE(plug.RunProcessingOnHostBuffers(ins, 2, outs, 2, 9)) << "longer than the block size";
  plug.ConnectInputChannels(1, 1, false);
  EXPECT_FALSE(plug.RunProcessingOnHostBuffers(ins, 2, outs, 2, 8)) << "a disconnected channel";
  // Two calls reached ProcessAudio32: the first direct block and the in-place one. The crossed,
  // overlong and disconnected calls were refused first.
  EXPECT_EQ(plug.floatCalls, 2);
}

TEST(AudioPath, CrossedThirtyTwoBitBuffersAreConvertedBeforeAnyOutputIsWritten)
{
  // The bindings' way for a block the plug-in cannot take on the host's arrays: each
  // channel reads what the host gave it, whatever the outputs overwrite.
  AudioPlug plug;
  plug.SetBlockFrames(8);
  plug.ConnectAll();
  std::vector<float> a = RampFloat(8, 1.0f), b = RampFloat(8, -1.0f);
  float* ins[] = {a.data(), b.data()};
  float* crossed[] = {b.data(), a.data()};
  plug.BindInputBuffers(0, 2, ins, 8);
  plug.BindOutputBuffers(0, 2, crossed);
  plug.RunProcessing(8);
  // Input 0 at index 3 is 1.0 + 0.75, which doubles to 3.5 in b; a at index 3 is then -0.25
  // doubled, so neither channel read an overwritten value.
  EXPECT_EQ(b[3], 2.0f * (1.0f + 0.25f * 3)) << "output 0 is twice input 0";
  EXPECT_EQ(a[3], 2.0f * (-1.0f + 0.25f * 3)) << "output 1 is twice input 1";
}

TEST(AudioPath, ThirtyTwoBitBlockWritesExactlyFramesSamples)
{
  AudioPlug plug;
  plug.SetBlockFrames(8);
  plug.ConnectAll();
  std::vector<float> in0 = RampFloat(5, 1.0f), in1 = RampFloat(5, -1.0f);
  std::vector<float> out0(9, kSentinel), out1(9, kSentinel);
  float* ins[] = {in0.data(), in1.data()};
  float* outs[] = {out0.data(), out1.data()};
  plug.BindInputBuffers(0, 2, ins, 5);
  plug.BindOutputBuffers(0, 2, outs);
  // Five frames with a block size of 8: only indexes 0 to 4 change and the sentinels at 5 to 8
  // stay.
  plug.RunProcessing(5);
  for (int s = 0; s < 5; ++s)
  {
    EXPECT_EQ(out0[static_cast<std::size_t>(s)], 2.0f * in0[static_cast<std::size_t>(s)]);
    EXPECT_EQ(out1[static_cast<std::size_t>(s)], 2.0f * in1[static_cast<std::size_t>(s)]);
  }
  for (int s = 5; s < 9; ++s)
    EXPECT_EQ(out0[static_cast<std::size_t>(s)], kSentinel) << "sample " << s;
  EXPECT_EQ(in0[0], 1.0f) << "the host's 32-bit input is read, never written";

  // A run longer than the bound 32-bit input reads no further than the host said.
  std::vector<float> shortInput(5, 1.0f); // the host announces only 3
  float* shortIns[] = {shortInput.data(), shortInput.data()};
  // Announces 3 readable frames while 5 are run, so frames 3 and 4 must read as zero rather than
  // the 1.0 still in the vector.
  plug.BindInputBuffers(0, 2, shortIns, 3);
  plug.BindOutputBuffers(0, 2, outs);
  plug.RunProcessing(5);
  EXPECT_EQ(out0[2], 2.0f);
  EXPECT_EQ(out0[4], 0.0f);
}

TEST(AudioPath, OverlongBlocksRunInChunksOfTheBlockSize)
{
  constexpr int kFrames = 10;
  const std::vector<double> source = Ramp(kFrames, 0.5);
  {
    AudioPlug plug;
    plug.SetBlockFrames(4);
    plug.ConnectAll();
    std::vector<double> in0 = source, in1 = source, out0(kFrames), out1(kFrames);
    double* ins[] = {in0.data(), in1.data()};
    double* outs[] = {out0.data(), out1.data()};
    plug.BindInputBuffers(0, 2, ins, kFrames);
    plug.BindOutputBuffers(0, 2, outs);
    plug.RunProcessing(kFrames);
    // 10 frames with a block size of 4 make chunks of 4, 4 and 2.
    ASSERT_EQ(plug.calls, 3);
    EXPECT_EQ(plug.callFrames[0], 4);
    EXPECT_EQ(plug.callFrames[2], 2);
    // The 64-bit path hands ProcessAudio the host's own memory, moved 4 frames on for the second
    // chunk, with no copy.
    EXPECT_EQ(plug.callInput0[1], in0.data() + 4) << "64-bit chunks advance the host pointers";
    for (int s = 0; s < kFrames; ++s)
      EXPECT_EQ(out1[static_cast<std::size_t>(s)], 2.0 * source[static_cast<std::size_t>(s)]);
  }
  {
    AudioPlug plug;
    plug.SetBlockFrames(4);
    plug.ConnectAll();
    std::vector<float> inPlace = RampFloat(kFrames, 0.5f), in1 = RampFloat(kFrames, 0.5f), out1(kFrames + 1, kSentinel);
    float* ins[] = {inPlace.data(), in1.data()};
    float* outs[] = {inPlace.data(), out1.data()}; // channel 0 processed in place
    plug.BindInputBuffers(0, 2, ins, kFrames);
    plug.BindOutputBuffers(0, 2, outs);
    plug.RunProcessing(kFrames);
    EXPECT_EQ(plug.calls, 3);
    for (int s = 0; s < kFrames; ++s)
    {
      EXPECT_EQ(inPlace[static_cast<std::size_t>(s)], 2.0f * in1[static_cast<std::size_t>(s)]);
      EXPECT_EQ(out1[static_cast<std::size_t>(s)], 2.0f * in1[static_cast<std::size_t>(s)]);
    }
    // Index 10 lies past the run, so chunking must not write beyond the last chunk.
    EXPECT_EQ(out1[kFrames], kSentinel);
  }
}

TEST(AudioPath, ZeroFramesAndMissingBlockSize)
{
  AudioPlug plug;
  plug.ConnectAll();
  plug.RunProcessing(0);
  // A negative frame count still calls ProcessAudio, logged as 0 frames.
  plug.RunProcessing(-4);
  EXPECT_EQ(plug.calls, 2);
  EXPECT_EQ(plug.callFrames[1], 0);

  // No block size yet: 32-bit blocks have no scratch and come out silent.
  std::vector<float> in32(6, 1.0f), out32(6, kSentinel);
  float* ins32[] = {in32.data(), in32.data()};
  float* outs32[] = {out32.data(), out32.data()};
  plug.BindInputBuffers(0, 2, ins32, 6);
  plug.BindOutputBuffers(0, 2, outs32);
  // Without a block size, no 32-bit scratch exists, so ProcessAudio is not called and the output
  // is written as silence.
  plug.RunProcessing(6);
  EXPECT_EQ(plug.calls, 2);
  EXPECT_EQ(out32[5], 0.0f);

  // 64-bit blocks with every buffer bound run whole.
  std::vector<double> in0(6, 1.0), in1(6, 1.0), out0(6), out1(6);
  double* ins[] = {in0.data(), in1.data()};
  double* outs[] = {out0.data(), out1.data()};
  plug.BindInputBuffers(0, 2, ins, 6);
  plug.BindOutputBuffers(0, 2, outs);
  // Every channel has its own 64-bit buffer, so the run needs no scratch and goes through as one
  // 6-frame call.
  plug.RunProcessing(6);
  EXPECT_EQ(plug.calls, 3);
  EXPECT_EQ(plug.callFrames[2], 6);
  EXPECT_EQ(out1[5], 2.0);

  // Bindings last one block: the next run does not write into the old buffers.
  std::fill(out0.begin(), out0.end(), 3.0);
  // Nothing was bound again, so every channel would need scratch, which does not exist; nothing
  // runs and out0 keeps its 3.0 fill.
  plug.RunProcessing(6);
  EXPECT_EQ(plug.calls, 3) << "unbound channels need scratch, which does not exist yet";
  EXPECT_EQ(out0[0], 3.0);
}

TEST(AudioPath, BypassCopiesInputsWhateverTheBlockLength)
{
  AudioPlug plug("1-2");
  plug.SetBlockFrames(4);
  plug.ConnectAll();
  std::vector<float> in = RampFloat(10, 1.0f), out0(10), out1(10, kSentinel);
  float* ins[] = {in.data()};
  float* outs[] = {out0.data(), out1.data()};
  plug.BindInputBuffers(0, 1, ins, 10);
  plug.BindOutputBuffers(0, 2, outs);
  // Copies all 10 frames despite the block size of 4 and never calls ProcessAudio.
  plug.CopyInputsToOutputs(10);
  EXPECT_EQ(plug.calls, 0);
  EXPECT_EQ(out0, in);
  EXPECT_EQ(out1, std::vector<float>(10, 0.0f)) << "an output without an input is zeroed";

  // With latency and a delay line, the bypass delays by the latency across blocks.
  plug.CreateBypassDelayLine();
  plug.ChangeLatency(3);
  std::vector<double> in64 = Ramp(4, 1.0), out64(4);
  double* ins64[] = {in64.data()};
  double* outs64[] = {out64.data(), nullptr};
  plug.BindInputBuffers(0, 1, ins64, 4);
  plug.BindOutputBuffers(0, 2, outs64);
  plug.CopyInputsToOutputs(4);
  // The first latency-3 block holds three zeros, then the first input sample 1.0.
  EXPECT_EQ(out64, (std::vector<double>{0.0, 0.0, 0.0, 1.0}));
  plug.BindInputBuffers(0, 1, ins64, 4);
  plug.BindOutputBuffers(0, 2, outs64);
  plug.CopyInputsToOutputs(4);
  // The second block starts with the delayed 1.25, 1.5 and 1.75, then 1.0 from this block. The
  // null second output is accepted.
  EXPECT_EQ(out64, (std::vector<double>{1.25, 1.5, 1.75, 1.0}));
}

TEST(AudioPath, BaseProcessAudioCopiesAndZeroes)
{
  // The base TestPlug, without the doubling override, copies input 0 to output 0 and zeroes the
  // output with no input.
  TestPlug plug(1, "1-2");
  plug.SetBlockFrames(4);
  plug.ConnectInputChannels(0, 1, true);
  plug.ConnectOutputChannels(0, 2, true);
  std::vector<double> in = Ramp(4, 1.0), out0(4), out1(4, 3.0);
  double* ins[] = {in.data()};
  double* outs[] = {out0.data(), out1.data()};
  plug.BindInputBuffers(0, 1, ins, 4);
  plug.BindOutputBuffers(0, 2, outs);
  plug.RunProcessing(4);
  EXPECT_EQ(out0, in);
  EXPECT_EQ(out1, std::vector<double>(4, 0.0));
}

TEST(AudioPath, SetBlockFramesKeepsScratchOnlyWhenUnchanged)
{
  AudioPlug plug;
  plug.SetBlockFrames(8);
  plug.ConnectAll();
  std::vector<float> in(8, 0.5f), out(8);
  float* ins[] = {in.data(), in.data()};
  float* outs[] = {out.data(), out.data()};
  plug.BindInputBuffers(0, 2, ins, 8);
  plug.BindOutputBuffers(0, 2, outs);
  plug.RunProcessing(8);
  // Output scratch holds the converted result 2 * 0.5.
  ASSERT_EQ(plug.OutputChannel(0)->scratch[0], 1.0);

  plug.SetBlockFrames(8);
  EXPECT_EQ(plug.OutputChannel(0)->scratch[0], 1.0);
  plug.ClearScratchBuffers();
  EXPECT_EQ(plug.OutputChannel(0)->scratch[0], 0.0);
  plug.SetBlockFrames(16);
  EXPECT_EQ(plug.InputChannel(1)->scratch, std::vector<double>(16, 0.0));
  // Negative sizes clamp to 0 and oversized ones to kMaxBlockFrames.
  plug.SetBlockFrames(-3);
  EXPECT_EQ(plug.BlockSize(), 0);
  plug.SetBlockFrames(1 << 30);
  EXPECT_EQ(plug.BlockSize(), IPlugBase::kMaxBlockFrames);
}

TEST(AudioPath, BindingAndProcessingAllocateNothing)
{
  AudioPlug plug;
  plug.SetBlockFrames(64);
  plug.ConnectAll();
  // 150 frames with a block of 64 make chunks of 64, 64 and 22 for each bit depth.
  constexpr int kFrames = 150; // longer than the block: chunked
  std::vector<float> in32(kFrames, 0.25f), out32(kFrames);
  std::vector<double> in64(kFrames, 0.25), out64(kFrames);
  float* ins32[] = {in32.data(), in32.data()};
  float* outs32[] = {out32.data(), out32.data()};
  double* ins64[] = {in64.data(), in64.data()};
  double* outs64[] = {out64.data(), out64.data()};

  AllocationScope scope;
  plug.BindInputBuffers(0, 2, ins32, kFrames);
  plug.BindOutputBuffers(0, 2, outs32);
  plug.RunProcessing(kFrames);
  plug.BindInputBuffers(0, 2, ins64, kFrames);
  plug.BindOutputBuffers(0, 2, outs64);
  plug.RunProcessing(kFrames);
  plug.BindInputBuffers(0, 2, ins32, kFrames);
  plug.BindOutputBuffers(0, 2, outs32);
  plug.CopyInputsToOutputs(kFrames);
  EXPECT_EQ(scope.count(), 0u);
  // Three chunks at 32 bits plus three at 64 bits; the bypass call adds none.
  EXPECT_EQ(plug.calls, 6);
  EXPECT_EQ(out64[kFrames - 1], 0.5);
}
