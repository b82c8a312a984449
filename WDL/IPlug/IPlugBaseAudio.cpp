// IPlugBase's audio path: the audio thread's scope and block lock, the ownership of the
// processor, and the channels a block runs on.
#include "WDL/IPlug/IPlugBase.h"

#include <algorithm>
#include <cstring>
#include <thread>

// ---- The audio thread ----

IPlugBase::AudioThreadScope::AudioThreadScope(IPlugBase& plug) : mPlug(plug)
{
  // OnAudioThread on any other thread never matches this id, so only the thread inside the scope
  // reads as the audio thread.
  mPlug.mAudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

IPlugBase::AudioThreadScope::~AudioThreadScope()
{
  // A default-constructed id stands for no thread, so after the scope ends OnAudioThread is false
  // on every thread.
  mPlug.mAudioThread.store(std::thread::id(), std::memory_order_relaxed);
}

bool IPlugBase::OnAudioThread() const
{
  return mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

// try_to_lock means the constructor never blocks here. A block that finds the mutex busy decides
// below whether to wait.
IPlugBase::AudioBlockLock::AudioBlockLock(IPlugBase& plug) : mPlug(plug), mLock(plug.mMutex, std::try_to_lock)
{
  bool waited = false;
  if (!mLock.owns_lock())
  {
    // Another thread holds the mutex. If the processor is already live, the block goes ahead
    // without the mutex instead of waiting.
    mLockless = mPlug.mProcessor.BeginLocklessBlock();
    if (mLockless)
    {
      // mLock owns nothing in this case, so the destructor releases no mutex; it only clears this
      // flag and ends the lockless block.
      mPlug.mBlockWithoutMutex = true;
      return;
    }
    // The processor is not live, so this block waits once. Passing waited to BlockStarted is what,
    // per ProcessorOwnership, makes later busy blocks run without the mutex.
    mLock.lock();
    waited = true;
  }
  // This is reset for a locked block, so a flag left by an earlier lockless block cannot leak into
  // this one.
  mPlug.mBlockWithoutMutex = false;
  mPlug.mProcessor.BlockStarted(waited);
}

IPlugBase::AudioBlockLock::~AudioBlockLock()
{
  // A locked block has nothing to undo here; mLock's own destructor releases the mutex after this
  // body.
  if (mLockless)
  {
    mPlug.mBlockWithoutMutex = false;
    mPlug.mProcessor.EndLocklessBlock();
  }
}

bool IPlugBase::ClaimProcessor(bool force)
{
  // Inside its AudioThreadScope, the audio thread may always touch the processor, even while it is
  // live.
  if (OnAudioThread())
    return true;
  if (force)
  {
    mProcessor.Claim();
    return true;
  }
  // The processor is taken back only when it is idle, or when no block has started within
  // StaleAfter().
  return mProcessor.ClaimIfIdle(StaleAfter());
}

bool IPlugBase::BlocksStopped() const
{
  return mProcessor.BlocksStopped(StaleAfter());
}

ProcessorOwnership::Clock::duration IPlugBase::StaleAfter() const
{
  // A few block lengths without a block: the host has stopped processing, or calls
  // rarely enough that a block waiting for the mutex once costs nothing.
  const double blockSeconds = mSampleRate > 0.0 ? std::max(mBlockFrames, 1) / mSampleRate : 0.0;
  // For example, 512 frames at 48000 Hz gives 2 × 0.01067 + 0.005 ≈ 0.0263 s. 16384 frames at
  // 44100 Hz would give about 0.748 s, which is capped at 0.2 s. With no block size set, one frame
  // is used; with a rate of 0 or less, the result is 5 ms.
  const double staleSeconds = std::min(2.0 * blockSeconds + 0.005, 0.2);
  return std::chrono::duration_cast<ProcessorOwnership::Clock::duration>(std::chrono::duration<double>(staleSeconds));
}

// ---- Channels ----

template <typename Fn>
void IPlugBase::ForRange(int first, int count, int channels, Fn&& fn)
{
  // The sum is done in long long so first + count cannot overflow int. For example, first = -2,
  // count = 5 and 4 channels visit channels 0, 1 and 2.
  const long long begin = std::max(static_cast<long long>(first), 0LL);
  const long long end = std::min(static_cast<long long>(first) + count, static_cast<long long>(channels));
  for (long long channel = begin; channel < end; ++channel)
    fn(static_cast<std::size_t>(channel));
}

void IPlugBase::ConnectInputChannels(int first, int count, bool connected)
{
  ForRange(first, count, NInChannels(), [&](std::size_t i) {
    // A disconnected channel's pointer is aimed at its own scratch, so ProcessAudio still gets a
    // usable pointer for it: zeros in, discarded out.
    mInputs[i].connected = connected;
    if (!connected)
    {
      mInputs[i].Unbind();
      mInputPointers[i] = mInputs[i].scratch.data();
    }
  });
  // This flag must be refreshed after every connection change, because TakeHostBuffers refuses
  // in-place processing without it.
  NoteChannelsConnected();
}

void IPlugBase::ConnectOutputChannels(int first, int count, bool connected)
{
  ForRange(first, count, NOutChannels(), [&](std::size_t i) {
    mOutputs[i].connected = connected;
    if (!connected)
    {
      mOutputs[i].Unbind();
      mOutputPointers[i] = mOutputs[i].scratch.data();
    }
  });
  NoteChannelsConnected();
}

void IPlugBase::NoteChannelsConnected()
{
  const auto connected = [](const auto& channel) { return channel.connected; };
  // all_of is true on an empty list, so a plug-in with no inputs counts as fully connected on that
  // side.
  mAllChannelsConnected =
      std::all_of(mInputs.begin(), mInputs.end(), connected) && std::all_of(mOutputs.begin(), mOutputs.end(), connected);
}

const InputChannelSlot* IPlugBase::InputChannel(int index) const
{
  if (index < 0 || index >= NInChannels())
    return nullptr;
  return &mInputs[static_cast<std::size_t>(index)];
}

const OutputChannelSlot* IPlugBase::OutputChannel(int index) const
{
  if (index < 0 || index >= NOutChannels())
    return nullptr;
  return &mOutputs[static_cast<std::size_t>(index)];
}

void IPlugBase::BindInputBuffers(int first, int count, double** buffers, int frames)
{
  (void)frames; // the plug-in reads 64-bit host buffers in place
  // next counts only connected channels, so the host's array is packed. With channels 0 to 3 and
  // channel 1 disconnected, channels 0, 2 and 3 take buffers[0], [1] and [2].
  int next = 0;
  ForRange(first, count, NInChannels(), [&](std::size_t i) {
    InputChannelSlot& channel = mInputs[i];
    if (!channel.connected)
      return;
    // Unbind drops the previous binding of either sample width first, so exactly the new one
    // remains.
    channel.Unbind();
    channel.host64 = buffers != nullptr ? buffers[next++] : nullptr;
  });
}

void IPlugBase::BindInputBuffers(int first, int count, float** buffers, int frames)
{
  int next = 0;
  ForRange(first, count, NInChannels(), [&](std::size_t i) {
    InputChannelSlot& channel = mInputs[i];
    if (!channel.connected)
      return;
    channel.Unbind();
    channel.host32 = buffers != nullptr ? buffers[next++] : nullptr;
    // The length is kept for CopyInputsToOutputs, which reads samples past host32Frames as zeros.
    channel.host32Frames = channel.host32 != nullptr ? std::max(frames, 0) : 0;
  });
}

void IPlugBase::BindOutputBuffers(int first, int count, double** buffers)
{
  int next = 0;
  ForRange(first, count, NOutChannels(), [&](std::size_t i) {
    OutputChannelSlot& channel = mOutputs[i];
    if (!channel.connected)
      return;
    channel.Unbind();
    channel.host64 = buffers != nullptr ? buffers[next++] : nullptr;
  });
}

void IPlugBase::BindOutputBuffers(int first, int count, float** buffers)
{
  int next = 0;
  ForRange(first, count, NOutChannels(), [&](std::size_t i) {
    OutputChannelSlot& channel = mOutputs[i];
    if (!channel.connected)
      return;
    channel.Unbind();
    channel.destination32 = buffers != nullptr ? buffers[next++] : nullptr;
  });
}

bool IPlugBase::NeedsScratch() const
{
  return std::any_of(mInputs.begin(), mInputs.end(), [](const InputChannelSlot& c) { return c.NeedsScratch(); }) ||
         std::any_of(mOutputs.begin(), mOutputs.end(), [](const OutputChannelSlot& c) { return c.NeedsScratch(); });
}

void IPlugBase::RunProcessing(int frames)
{
  frames = std::max(frames, 0);
  int chunkFrames = mBlockFrames;
  // No block size means there is no scratch to chunk through.
  if (chunkFrames == 0 && frames > 0)
  {
    if (NeedsScratch())
    {
      // No scratch to convert into or to stand in for a missing buffer: answer the block
      // with silence rather than call the plug-in with buffers that are too short.
      for (OutputChannelSlot& channel : mOutputs)
        channel.WriteSilence(frames);
      for (InputChannelSlot& channel : mInputs)
        channel.Unbind();
      for (OutputChannelSlot& channel : mOutputs)
        channel.Unbind();
      return;
    }
    // Here the whole block becomes one chunk, since no channel uses scratch.
    chunkFrames = frames; // every channel reads and writes host buffers directly
  }

  int offset = 0;
  // A do-while makes a 0-frame block still call ProcessAudio once. Example: 1000 frames with a
  // block size of 256 run as chunks of 256, 256, 256 and 232.
  do
  {
    const int chunk = std::min(chunkFrames, frames - offset);
    for (std::size_t i = 0; i < mInputs.size(); ++i)
      mInputPointers[i] = mInputs[i].PrepareChunk(offset, chunk);
    for (std::size_t i = 0; i < mOutputs.size(); ++i)
      mOutputPointers[i] = mOutputs[i].PrepareChunk(offset);
    ProcessAudio(mInputPointers.data(), mOutputPointers.data(), chunk);
    // FinishChunk writes each chunk's output back, for example converting scratch samples to a
    // 32-bit destination.
    for (OutputChannelSlot& channel : mOutputs)
      channel.FinishChunk(offset, chunk);
    offset += chunk;
  } while (offset < frames);

  // Unbinding ends every binding here, so the next block must bind afresh.
  for (InputChannelSlot& channel : mInputs)
    channel.Unbind();
  for (OutputChannelSlot& channel : mOutputs)
    channel.Unbind();
}

template <typename Sample>
bool IPlugBase::TakeHostBuffers(Sample* const* inputs, int inputCount, Sample* const* outputs, int outputCount,
                                int frames, Sample** ins, Sample** outs) const
{
  // Any disconnected channel, an empty block, a block longer than the scratch size or a count
  // mismatch sends the block through the bindings instead.
  if (!mAllChannelsConnected || frames <= 0 || frames > mBlockFrames || inputCount != NInChannels() ||
      outputCount != NOutChannels())
    return false;
  // The plug-in's pointers are copies: it may move them without touching the host's.
  for (int i = 0; i < inputCount; ++i)
    if ((ins[i] = inputs[i]) == nullptr)
      return false;
  for (int o = 0; o < outputCount; ++o)
  {
    if ((outs[o] = outputs[o]) == nullptr)
      return false;
    // In place is channel by channel: an output that is another channel's input would be
    // overwritten before that channel reads it. Such a block goes through the bindings,
    // where 32-bit inputs are converted before any output is written.
    for (int i = 0; i < inputCount; ++i)
      if (i != o && outs[o] == ins[i])
        return false;
  }
  return true;
}

bool IPlugBase::RunProcessingOnHostBuffers(double* const* inputs, int inputCount, double* const* outputs,
                                           int outputCount, int frames)
{
  // The arrays are sized by kMaxChannels, the bound on the channel list; TakeHostBuffers only
  // fills them after the counts match that list.
  double* ins[kMaxChannels];
  double* outs[kMaxChannels];
  if (!TakeHostBuffers(inputs, inputCount, outputs, outputCount, frames, ins, outs))
    return false;
  ProcessAudio(ins, outs, frames);
  return true;
}

bool IPlugBase::RunProcessingOnHostBuffers(float* const* inputs, int inputCount, float* const* outputs,
                                           int outputCount, int frames)
{
  float* ins[kMaxChannels];
  float* outs[kMaxChannels];
  // The && order means a ProcessAudio32 that declines, as the base does, returns false, and the
  // caller then falls back to the bindings and RunProcessing.
  return TakeHostBuffers(inputs, inputCount, outputs, outputCount, frames, ins, outs) &&
         ProcessAudio32(ins, outs, frames);
}

void IPlugBase::CopyInputsToOutputs(int frames)
{
  // Handed-over changes are taken before the copy, so a bypassed block does not leave other
  // threads waiting.
  TakeHandedOverChanges();
  frames = std::max(frames, 0);
  // The delay is applied only when a line exists and both the latency and the line's delay are
  // positive.
  const bool delayed = mDelayLine && mLatencyFrames > 0 && mDelayLine->DelayFrames() > 0;
  for (std::size_t o = 0; o < mOutputs.size(); ++o)
  {
    OutputChannelSlot& out = mOutputs[o];
    if (!out.connected || (out.host64 == nullptr && out.destination32 == nullptr))
      continue;
    // Output o pairs with input o. An output with no connected input gets zeros, which are not
    // pushed through the delay line.
    const InputChannelSlot* in = o < mInputs.size() && mInputs[o].connected ? &mInputs[o] : nullptr;
    const int channel = static_cast<int>(o);
    for (int s = 0; s < frames; ++s)
    {
      double sample = 0.0;
      if (in != nullptr)
      {
        // A 64-bit binding takes precedence. A 32-bit input shorter than the block reads zeros
        // past its length.
        if (in->host64 != nullptr)
          sample = in->host64[s];
        else if (in->host32 != nullptr && s < in->host32Frames)
          sample = static_cast<double>(in->host32[s]);
        // Push stores the sample and returns the one delayed by the line, so bypass keeps the same
        // latency as processing.
        if (delayed)
          sample = mDelayLine->Push(channel, sample);
      }
      if (out.host64 != nullptr)
        out.host64[s] = sample;
      else
        out.destination32[s] = static_cast<float>(sample);
    }
  }
  for (InputChannelSlot& channel : mInputs)
    channel.Unbind();
  for (OutputChannelSlot& channel : mOutputs)
    channel.Unbind();
}

void IPlugBase::ClearScratchBuffers()
{
  // Only the contents are zeroed; the sizes stay as SetBlockFrames left them.
  for (InputChannelSlot& channel : mInputs)
    std::fill(channel.scratch.begin(), channel.scratch.end(), 0.0);
  for (OutputChannelSlot& channel : mOutputs)
    std::fill(channel.scratch.begin(), channel.scratch.end(), 0.0);
}

void IPlugBase::CreateBypassDelayLine()
{
  // With no inputs there is nothing to delay; otherwise any earlier line is replaced by one sized
  // to the current latency.
  if (NInChannels() > 0)
    mDelayLine = std::make_unique<BypassDelayLine>(NInChannels(), mLatencyFrames);
}
