/*
 * Keeps a plug-in's parameters, presets, channel layout, editor and the recursive mutex shared by
 * the host, editor and audio threads. The constructor turns the channel I/O text into
 * configurations and sizes the channel slots to the widest of them. Host and editor edits both
 * change a parameter under the mutex and end in ParamChanged; an editor edit also tells the host
 * after the mutex is released. State is stored as an int32 count and then one float64 per
 * parameter. A preset slot keeps that chunk and a plain vector of values, and either one can
 * restore it.
 */
#include "WDL/IPlug/IPlugBase.h"

#include "WDL/IPlug/IPlugText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace
{
// A host's audio thread runs at real-time priority and waits for the plug-in mutex at
// every block. When a thread of normal priority holds it for a moment and is preempted
// there (by that very audio thread waking on its core, or by any other work), the block
// would wait until the scheduler gets back to it: milliseconds on a loaded machine. With
// priority inheritance the holder runs at the waiter's priority until it lets go. The
// mutex stays recursive. Called while no other thread can reach the mutex.
void InheritWaitersPriority(std::recursive_mutex& mutex)
{
#if defined(__linux__)
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0)
    return;
  if (pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
      pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0)
  {
    // The handle that std::recursive_mutex set up is destroyed before it is initialized again,
    // since POSIX does not allow initializing a live mutex twice.
    pthread_mutex_t* handle = mutex.native_handle();
    pthread_mutex_destroy(handle);
    if (pthread_mutex_init(handle, &attributes) != 0)
    {
      // Back to the plain recursive mutex std::recursive_mutex starts with.
      pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
      pthread_mutex_init(handle, &attributes);
    }
  }
  pthread_mutexattr_destroy(&attributes);
#else
  (void)mutex;
#endif
}

constexpr double kStateTolerance = 0.00001;
constexpr const char* kUserPresetText = "user preset";

// Reads one "inputs-outputs" token. A number that is not there reads as 0; reading
// stops at the first one missing, as a "%d-%d" scan would.
ChannelConfig ParseChannelToken(const std::string& token, int maxChannels)
{
  // Examples with maxChannels 8: "2-2" gives 2 in and 2 out, "99-1" gives 8 in and 1 out, "1" sets
  // only the inputs, and "x-2" leaves the whole config at its defaults.
  ChannelConfig config;
  const char* p = token.c_str();
  char* end = nullptr;
  const long inputs = std::strtol(p, &end, 10);
  if (end == p)
    return config;
  // A leading minus is read as part of the number, so "-3-2" clamps the inputs to 0 and still
  // reads 2 outputs.
  config.inputs = static_cast<int>(std::clamp(inputs, 0L, static_cast<long>(maxChannels)));
  p = end;
  if (*p != '-')
    return config;
  ++p;
  const long outputs = std::strtol(p, &end, 10);
  if (end != p)
    config.outputs = static_cast<int>(std::clamp(outputs, 0L, static_cast<long>(maxChannels)));
  return config;
}

// Rounds to float as a 32-bit host would store the value, saturating instead of
// overflowing.
float ToFloat(double value)
{
  if (value > FLT_MAX)
    return FLT_MAX;
  if (value < -FLT_MAX)
    return -FLT_MAX;
  // A NaN passes both range checks and stays NaN as a float, which StateEquals relies on to report
  // a mismatch.
  return static_cast<float>(value);
}
}

// A negative parameter count, preset count or latency becomes zero rather than a huge size.
IPlugBase::IPlugBase(int paramCount, const char* channelIO, int presetCount, const char* effectName,
                     const char* productName, const char* makerName, int vendorVersion, int uniqueID,
                     int manufacturerID, int latencyFrames, bool doesMidi, bool doesStateChunks,
                     bool isInstrument, int apiCode)
  : mUniqueID(uniqueID),
    mManufacturerID(manufacturerID),
    mVendorVersion(vendorVersion),
    mApiCode(apiCode),
    mDoesStateChunks(doesStateChunks),
    mIsInstrument(isInstrument),
    mDoesMidi(doesMidi),
    mLatencyFrames(std::max(latencyFrames, 0)),
    mParams(static_cast<std::size_t>(std::max(paramCount, 0))),
    mPresets(static_cast<std::size_t>(std::max(presetCount, 0)))
{
  // Done first, before any member function can lock the mutex.
  InheritWaitersPriority(mMutex);
  CopyText(mEffectName, effectName);
  CopyText(mProductName, productName);
  CopyText(mMakerName, makerName);
  ParseChannelIO(channelIO);
}

IPlugBase::~IPlugBase()
{
  // The editor is destroyed in the body, while the parameters and the mutex it may touch still
  // exist.
  mEditor.reset();
}

void IPlugBase::ParseChannelIO(const char* channelIO)
{
  int inputChannels = 0;
  int outputChannels = 0;
  const std::string text = channelIO != nullptr ? channelIO : "";
  std::size_t begin = 0;
  // Only spaces separate tokens. With null text there are no configs and no channels.
  while (begin < text.size())
  {
    std::size_t end = text.find(' ', begin);
    if (end == std::string::npos)
      end = text.size();
    if (end > begin) // runs of blanks separate as one
    {
      const ChannelConfig config = ParseChannelToken(text.substr(begin, end - begin), kMaxChannels);
      mChannelConfigs.push_back(config);
      inputChannels = std::max(inputChannels, config.inputs);
      outputChannels = std::max(outputChannels, config.outputs);
    }
    begin = end + 1;
  }

  // Inputs and outputs are sized apart from each other: "1-2 2-1" gives 2 input and 2 output
  // slots.
  mInputPointers.assign(static_cast<std::size_t>(inputChannels), nullptr);
  mOutputPointers.assign(static_cast<std::size_t>(outputChannels), nullptr);
  mInputs.resize(static_cast<std::size_t>(inputChannels));
  mOutputs.resize(static_cast<std::size_t>(outputChannels));
  for (int i = 0; i < inputChannels; ++i)
    mInputs[static_cast<std::size_t>(i)].slotIndex = i;
  for (int i = 0; i < outputChannels; ++i)
    mOutputs[static_cast<std::size_t>(i)].slotIndex = i;
}

// ---- Virtual operations ----

void IPlugBase::ResetProcessing()
{
  // The base only waits out anyone holding the mutex; subclasses reset their state here.
  std::lock_guard<std::recursive_mutex> lock(mMutex);
}

void IPlugBase::ParamChanged(int index, int source)
{
  (void)index;
  (void)source;
  std::lock_guard<std::recursive_mutex> lock(mMutex);
}

bool IPlugBase::ProcessAudio32(float** /*inputs*/, float** /*outputs*/, int /*frames*/) { return false; }

// The default passes audio through. Outputs with no matching input are filled with silence, and
// memmove allows the buffers to overlap.
void IPlugBase::ProcessAudio(double** inputs, double** outputs, int frames)
{
  if (outputs == nullptr || frames <= 0)
    return;
  for (int o = 0; o < NOutChannels(); ++o)
  {
    double* out = outputs[o];
    if (out == nullptr)
      continue;
    const double* in = (inputs != nullptr && o < NInChannels()) ? inputs[o] : nullptr;
    // In-place buffers (in == out) are left as they are.
    if (in == nullptr)
      std::fill(out, out + frames, 0.0);
    else if (in != out)
      std::memmove(out, in, static_cast<std::size_t>(frames) * sizeof(double));
  }
}

void IPlugBase::ActivationChanged(bool active)
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mProcessor.SetActive(active);
}

void IPlugBase::HandleMidiMessage(const MidiMessage& message)
{
  QueueMidiOut(message);
}

bool IPlugBase::NoteNameFor(int note, char* name, int nameBytes)
{
  (void)note;
  // The name is left empty when there is room, so callers never read uninitialized text.
  if (name != nullptr && nameBytes > 0)
    name[0] = '\0';
  return false;
}

bool IPlugBase::SerializeState(ChunkBuffer& chunk)
{
  return SerializeParams(chunk);
}

int IPlugBase::RestoreState(const ChunkBuffer& chunk, int start)
{
  return UnserializeParams(chunk, start);
}

bool IPlugBase::StateEquals(const void* data, int sizeBytes, int startValue)
{
  // The data is read as ParamCount doubles that start at byte startValue * 8, with no count
  // header. For 3 parameters and startValue 1 it needs at least 32 bytes.
  if (data == nullptr || sizeBytes < 0 || startValue < 0)
    return false;
  // The sizes are worked in long long so a large startValue cannot overflow int.
  constexpr long long kValueBytes = static_cast<long long>(sizeof(double));
  const long long firstByte = static_cast<long long>(startValue) * kValueBytes;
  if (firstByte + ParamCount() * kValueBytes > sizeBytes)
    return false;
  const auto* bytes = static_cast<const unsigned char*>(data) + firstByte;
  for (int i = 0; i < ParamCount(); ++i)
  {
    double stored = 0.0;
    std::memcpy(&stored, bytes + i * kValueBytes, sizeof stored);
    // Both sides are rounded to float before the 1e-5 tolerance is applied, so values that differ
    // only past float precision still count as equal.
    const float current = ToFloat(mParams[static_cast<std::size_t>(i)].Value());
    // Written so a NaN in the data compares unequal.
    if (!(std::fabs(current - ToFloat(stored)) < kStateTolerance))
      return false;
  }
  return true;
}

void IPlugBase::ShowHostParameterMenu(int index, int x, int y)
{
  (void)index;
  (void)x;
  (void)y;
}

void IPlugBase::SetParameterFromGUI(int index, double normalized)
{
  IPlugParam* param = ParamAt(index);
  // A non-finite value is dropped before the mutex is taken, so the parameter and the host never
  // see it.
  if (param == nullptr || !std::isfinite(normalized))
    return;
  {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ApplyValuesFromLocklessBlocks(); // the host's older values first
    param->SetFromNormalized(normalized);
    ParamChanged(index, kSourceEditor);
  }
  // The host is told without the plug-in mutex: a host that takes a lock of its own in
  // its edit calls, or calls back into the plug-in there, cannot deadlock with a block.
  InformHostOfParamChange(index, std::clamp(normalized, 0.0, 1.0));
}

void IPlugBase::AttachEditor(IGraphics* editor)
{
  if (editor == nullptr)
    return;
  // The back buffer is made, and an editor replaced is destroyed, without the mutex; under
  // it the editor only takes the parameters' values and becomes the plug-in's.
  editor->PrepareBackBuffer();
  // Declared outside the locked scope, so a replaced editor is destroyed only after the mutex is
  // released.
  std::unique_ptr<IGraphics> replaced;
  {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (int i = 0; i < ParamCount(); ++i)
      editor->SetParameterFromPlug(i, mParams[static_cast<std::size_t>(i)].ToNormalized());
    // Attaching the editor that is already current refreshes its values and keeps it.
    if (editor != mEditor.get())
    {
      replaced = std::move(mEditor);
      mEditor.reset(editor);
    }
  }
}

void IPlugBase::ChangeLatency(int latencyFrames)
{
  // The delay line, when there is one, is resized to match the new latency.
  mLatencyFrames = std::max(latencyFrames, 0);
  if (mDelayLine)
    mDelayLine->Resize(mLatencyFrames);
}

bool IPlugBase::QueueMidiOutList(const MidiMessage* messages, int count)
{
  (void)messages;
  (void)count;
  // The base sends no MIDI, and false tells the caller nothing was queued.
  return false;
}

void IPlugBase::RefreshParamControls()
{
  // Checked before locking, so a plug-in without an editor never waits for the mutex here.
  if (!mEditor)
    return;
  // The values are read under the mutex (the audio thread writes them); the editor only
  // records them for its next timer tick, which allocates nothing and draws nothing.
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (int i = 0; i < ParamCount(); ++i)
    mEditor->SetControlsFromParameter(i, mParams[static_cast<std::size_t>(i)].Value(), false);
}

void IPlugBase::SetBlockFrames(int frames)
{
  // Asking for the current size again returns early, so the scratch buffers are not reallocated or
  // cleared.
  frames = std::clamp(frames, 0, kMaxBlockFrames);
  if (frames == mBlockFrames)
    return;
  // Every scratch buffer is refilled with zeros at the new size, so a resize also clears old
  // audio.
  const std::size_t size = static_cast<std::size_t>(frames);
  for (InputChannelSlot& channel : mInputs)
    channel.scratch.assign(size, 0.0);
  for (OutputChannelSlot& channel : mOutputs)
    channel.scratch.assign(size, 0.0);
  mBlockFrames = frames;
}

// ---- Parameters ----

IPlugParam* IPlugBase::ParamAt(int index)
{
  // An index out of range gives null, which callers such as SetParameterFromGUI check.
  if (index < 0 || index >= ParamCount())
    return nullptr;
  return &mParams[static_cast<std::size_t>(index)];
}

const IPlugParam* IPlugBase::ParamAt(int index) const
{
  if (index < 0 || index >= ParamCount())
    return nullptr;
  return &mParams[static_cast<std::size_t>(index)];
}

void IPlugBase::AllParamsChanged(int source)
{
  for (int i = 0; i < ParamCount(); ++i)
    ParamChanged(i, source);
}

void IPlugBase::ApplyHostValue(int index, double normalized)
{
  if (index < 0 || index >= ParamCount() || !std::isfinite(normalized))
    return;
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mParams[static_cast<size_t>(index)].SetFromNormalized(normalized);
  // The editor is updated under the mutex, in the same locked step as the value it shows.
  if (IGraphics* editor = GetGUI())
    editor->SetControlsFromParameter(index, normalized, true);
  ParamChanged(index, kSourceHost);
}

// ---- Host ----

void IPlugBase::SetHost(const char* name, int version)
{
  mHostCode = LookUpHostCode(name);
  mHostVersion = version;
}

bool IPlugBase::LegalIO(int inputs, int outputs) const
{
  // A negative count matches any config. LegalIO(2, -1) is true if some config has 2 inputs,
  // whatever its outputs.
  for (const ChannelConfig& config : mChannelConfigs)
    if ((inputs < 0 || inputs == config.inputs) && (outputs < 0 || outputs == config.outputs))
      return true;
  return false;
}

const ChannelConfig* IPlugBase::ChannelConfigAt(int index) const
{
  if (index < 0 || index >= ChannelConfigCount())
    return nullptr;
  return &mChannelConfigs[static_cast<std::size_t>(index)];
}

// ---- Presets ----

void IPlugBase::CreateDefaultPresets(const char* name, int count)
{
  // A null or empty name becomes "Empty". The current state is stored in up to count free slots,
  // and filling stops early when none is left.
  const char* presetName = (name != nullptr && name[0] != '\0') ? name : "Empty";
  for (int made = 0; made < count; ++made)
  {
    auto free = std::find_if(mPresets.begin(), mPresets.end(),
                             [](const PresetSlot& preset) { return !preset.initialised; });
    if (free == mPresets.end())
      return;
    free->initialised = true;
    CopyText(free->name, presetName);
    free->state.Clear();
    SerializeState(free->state);
    StorePresetValues(*free);
  }
}

bool IPlugBase::LoadPreset(int index)
{
  if (index < 0 || index >= PresetCount())
    return false;
  PresetSlot& preset = mPresets[static_cast<std::size_t>(index)];
  bool loaded = false;
  // Restoring counts as loaded only when RestoreState returns a positive position.
  if (preset.initialised)
  {
    loaded = RestoreState(preset.state, 0) > 0;
  }
  else
  {
    // A preset the user never saved takes the current state, under the next free
    // "user preset N" name.
    const auto named = std::count_if(mPresets.begin(), mPresets.end(), [](const PresetSlot& p) {
      return std::strstr(p.name, kUserPresetText) != nullptr;
    });
    preset.initialised = true;
    std::snprintf(preset.name, sizeof preset.name, "%s %d", kUserPresetText, static_cast<int>(named) + 1);
    preset.state.Clear();
    loaded = SerializeState(preset.state);
    StorePresetValues(preset);
  }
  // The current index moves, and the host and controls are told, only after a successful load or
  // capture.
  if (loaded)
  {
    mCurrentPresetIndex = index;
    HostChangedPresets();
    RefreshParamControls();
  }
  return loaded;
}

bool IPlugBase::RecallPresetValues(int index)
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const PresetSlot* preset = PresetAt(index);
  // Values stored for a different parameter count are refused rather than applied to only part of
  // the parameters.
  if (preset == nullptr || !preset->initialised || preset->values.size() != mParams.size())
    return false;
  // The stored values are set directly, without reading a chunk, and every parameter then gets one
  // ParamChanged with kSourceRecall.
  for (std::size_t i = 0; i < mParams.size(); ++i)
    mParams[i].SetValue(preset->values[i]);
  AllParamsChanged(kSourceRecall);
  mCurrentPresetIndex = index;
  HostChangedPresets();
  RefreshParamControls();
  return true;
}

void IPlugBase::StorePresetValues(PresetSlot& preset) const
{
  preset.values.resize(mParams.size());
  for (std::size_t i = 0; i < mParams.size(); ++i)
    preset.values[i] = mParams[i].Value();
}

const char* IPlugBase::PresetNameAt(int index) const
{
  const PresetSlot* preset = PresetAt(index);
  return preset != nullptr ? preset->name : "";
}

const PresetSlot* IPlugBase::PresetAt(int index) const
{
  if (index < 0 || index >= PresetCount())
    return nullptr;
  return &mPresets[static_cast<std::size_t>(index)];
}

// ---- Chunks ----

bool IPlugBase::SerializeParams(ChunkBuffer& chunk)
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // Layout: an int32 parameter count, then each value as a float64 in index order.
  chunk.PutInt32(ParamCount());
  for (const IPlugParam& param : mParams)
    chunk.PutFloat64(param.Value());
  return !chunk.IsEmpty();
}

int IPlugBase::UnserializeParams(const ChunkBuffer& chunk, int start)
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  std::int32_t count = 0;
  int position = chunk.GetInt32(&count, start);
  if (position >= 0)
  {
    // A chunk with 5 values and 3 parameters reads 3 and leaves the rest unread. A chunk with
    // fewer values leaves the later parameters as they are.
    const int values = std::min(static_cast<int>(count), ParamCount());
    for (int i = 0; i < values; ++i)
    {
      IPlugParam& param = mParams[static_cast<std::size_t>(i)];
      double value = 0.0;
      const int next = chunk.GetFloat64(&value, position);
      // A value cut short sets that parameter to 0 and makes the result -1.
      if (next < 0)
      {
        param.SetValue(0.0);
        position = -1;
        break;
      }
      param.SetValue(value);
      position = next;
    }
  }
  // Runs even when reading failed, so the processing follows whatever values the parameters now
  // hold.
  AllParamsChanged(kSourceRecall);
  return position;
}

// ---- Bus labels ----

bool IPlugBase::LabelInputBus(int index, const char* text)
{
  // Only input buses 0 and 1 can be labelled; output buses go up to kMaxChannels.
  if (index != 0 && index != 1)
    return false;
  // Growing the list leaves any lower indices with empty labels.
  if (mInputBusLabels.size() <= static_cast<std::size_t>(index))
    mInputBusLabels.resize(static_cast<std::size_t>(index) + 1);
  mInputBusLabels[static_cast<std::size_t>(index)] = text != nullptr ? text : "";
  return true;
}

bool IPlugBase::LabelOutputBus(int index, const char* text)
{
  if (index < 0 || index >= kMaxChannels)
    return false;
  if (mOutputBusLabels.size() <= static_cast<std::size_t>(index))
    mOutputBusLabels.resize(static_cast<std::size_t>(index) + 1);
  mOutputBusLabels[static_cast<std::size_t>(index)] = text != nullptr ? text : "";
  return true;
}

const char* IPlugBase::InputBusLabel(int index) const
{
  // An index without a label gives an empty string, never null.
  if (index < 0 || static_cast<std::size_t>(index) >= mInputBusLabels.size())
    return "";
  return mInputBusLabels[static_cast<std::size_t>(index)].c_str();
}

const char* IPlugBase::OutputBusLabel(int index) const
{
  if (index < 0 || static_cast<std::size_t>(index) >= mOutputBusLabels.size())
    return "";
  return mOutputBusLabels[static_cast<std::size_t>(index)].c_str();
}

// ---- Plain accessors ----

void IPlugBase::SetSampleRate(double sampleRate)
{
  // NaN, infinity and rates that are not positive keep the previous rate.
  if (std::isfinite(sampleRate) && sampleRate > 0.0)
    mSampleRate = sampleRate;
}

void IPlugBase::SetTailLength(int tailFrames)
{
  mTailFrames = std::max(tailFrames, 0);
}
