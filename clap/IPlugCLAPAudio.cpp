// IPlugCLAP's audio side: the process call, its events and the host values they carry.
#include "clap/IPlugCLAP.h"

#include "clap/ClapSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

using namespace clapbinding;

// ---- Host values arriving in a block or flush ----

void IPlugCLAP::TakeHostValue(int slot, double plain)
{
  // Applied at once unless the current block runs without the mutex. In that case the value waits
  // in mDeferred until ApplyDeferredHostValues runs in a block that holds it.
  if (!BlockWithoutMutex())
  {
    ApplyHostValueNow(slot, plain);
    return;
  }
  // Kept for the next block that holds the mutex. A full list always holds an earlier
  // value of this slot (it has room for two per slot): that one goes, the order of the
  // others stays.
  if (mDeferred.size() == mDeferred.capacity())
  {
    // Only the oldest entry of this slot is removed. If the slot has no entry, nothing is freed
    // and the check below drops the new value.
    const auto earlier = std::find_if(mDeferred.begin(), mDeferred.end(),
                                      [slot](const DeferredValue& value) { return value.slot == slot; });
    if (earlier != mDeferred.end())
      mDeferred.erase(earlier);
  }
  // The list can still be full here, and then the new value is lost. Pushing only below capacity
  // means push_back never reallocates on the audio thread.
  if (mDeferred.size() < mDeferred.capacity())
    mDeferred.push_back({slot, plain});
}

// The slot one past the last parameter is bypass, so plain 0.5 turns it on and 0.49 turns it off.
// Every other slot is converted from plain to normalized by its parameter first.
void IPlugCLAP::ApplyHostValueNow(int slot, double plain)
{
  if (slot == ParamCount())
    SetBypassed(plain >= 0.5);
  else
    ApplyHostValue(slot, ParamAt(slot)->ToNormalized(plain));
}

void IPlugCLAP::ApplyDeferredHostValues()
{
  // Entries are applied in arrival order, so a later value of a slot overwrites an earlier one.
  // The list is then cleared so none is applied twice.
  for (const DeferredValue& value : mDeferred)
    ApplyHostValueNow(value.slot, value.plain);
  mDeferred.clear();
}

void IPlugCLAP::HandleEvent(const clap_event_header_t& event)
{
  if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
    return;
  // The size check keeps the cast from reading past an event whose header claims a smaller struct.
  if (event.type == CLAP_EVENT_PARAM_VALUE && event.size >= sizeof(clap_event_param_value_t))
  {
    const auto& value = reinterpret_cast<const clap_event_param_value_t&>(event);
    const int slot = SlotOf(value.param_id);
    // An unknown id (negative slot), a NaN or an infinite value is ignored.
    if (slot >= 0 && std::isfinite(value.value))
      TakeHostValue(slot, value.value);
  }
  else if (event.type == CLAP_EVENT_TRANSPORT && event.size >= sizeof(clap_event_transport_t))
  {
    // This replaces the block's transport, so spans rendered after this event see the new
    // transport.
    mTransport = reinterpret_cast<const clap_event_transport_t&>(event);
    mHasTransport = true;
  }
}

// ---- Audio ----

bool IPlugCLAP::BlockIsValid(const clap_process_t& process) const
{
  // The block is accepted only with exactly one input port and one output port.
  if (process.audio_inputs_count != 1 || process.audio_outputs_count != 1 || process.audio_inputs == nullptr ||
      process.audio_outputs == nullptr)
    return false;
  const auto complete = [this](const clap_audio_buffer_t& buffer) {
    if (buffer.channel_count < static_cast<uint32_t>(mMainChannels))
      return false;
    for (int c = 0; c < mMainChannels; ++c)
    {
      // data32 wins when it is set, and data64 is consulted only otherwise. Each of the first
      // mMainChannels channel pointers must be non-null.
      const bool present = buffer.data32 != nullptr ? buffer.data32[c] != nullptr
                                                    : buffer.data64 != nullptr && buffer.data64[c] != nullptr;
      if (!present)
        return false;
    }
    return true;
  };
  const clap_audio_buffer_t& in = process.audio_inputs[0];
  const clap_audio_buffer_t& out = process.audio_outputs[0];
  // Both sides must be 32-bit or both 64-bit; a mixed pair fails the block.
  const bool sameSize = (in.data32 != nullptr) == (out.data32 != nullptr);
  return sameSize && complete(in) && complete(out);
}

void IPlugCLAP::RenderSpan(const clap_process_t& process, uint32_t start, uint32_t frames)
{
  // Zero-length spans come from events at frame 0 or at the same frame as the previous event.
  if (frames == 0)
    return;
  mSpanStart = start;
  const clap_audio_buffer_t& in = process.audio_inputs[0];
  const clap_audio_buffer_t& out = process.audio_outputs[0];
  const int channels = mMainChannels;
  if (in.data32 != nullptr)
  {
    // These arrays hold two pointers, so this path relies on mMainChannels being at most 2.
    float* inputs[2] = {};
    float* outputs[2] = {};
    for (int c = 0; c < channels; ++c)
    {
      // Pointers are offset to the span. For example, an event at frame 64 makes the next span
      // start at data32[c] + 64.
      inputs[c] = in.data32[c] + start;
      outputs[c] = out.data32[c] + start;
    }
    // Processing on the host buffers is tried first. If it returns false, the buffers are bound
    // and the same span goes through RunProcessing or the bypass copy below.
    if (!IsBypassed() && RunProcessingOnHostBuffers(inputs, channels, outputs, channels, static_cast<int>(frames)))
      return;
    BindInputBuffers(0, channels, inputs, static_cast<int>(frames));
    BindOutputBuffers(0, channels, outputs);
  }
  else
  {
    double* inputs[2] = {};
    double* outputs[2] = {};
    for (int c = 0; c < channels; ++c)
    {
      inputs[c] = in.data64[c] + start;
      outputs[c] = out.data64[c] + start;
    }
    if (!IsBypassed() && RunProcessingOnHostBuffers(inputs, channels, outputs, channels, static_cast<int>(frames)))
      return;
    BindInputBuffers(0, channels, inputs, static_cast<int>(frames));
    BindOutputBuffers(0, channels, outputs);
  }
  if (IsBypassed())
    CopyInputsToOutputs(static_cast<int>(frames));
  else
    RunProcessing(static_cast<int>(frames));
}

clap_process_status IPlugCLAP::Process(const clap_process_t& process)
{
  OnAudioThreadOfHost("process");
  // The mutex is taken when free; when another thread holds it, the block usually runs
  // without it (see AudioBlockLock), and then touches no parameter.
  const AudioBlockLock blockLock(*this);
  // The block is rejected before any transport or parameter value is touched.
  if (!mProcessing || !BlockIsValid(process))
    return CLAP_PROCESS_ERROR;
  const AudioThreadScope audioThread(*this);
  // The block's own transport is reset first; a transport event inside the block can override it
  // at its frame.
  mHasTransport = process.transport != nullptr;
  if (mHasTransport)
    mTransport = *process.transport;
  // Deferred values go in before this block's events, so newer host values still win.
  if (!BlockWithoutMutex())
    ApplyDeferredHostValues();

  // The block is split at every event that lands inside it, so values and transport
  // changes take effect at their frame.
  const uint32_t frames = process.frames_count;
  uint32_t position = 0;
  const clap_input_events_t* in = process.in_events;
  // A missing callback counts as no events, and the whole block then renders as one span.
  const uint32_t count = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
  for (uint32_t e = 0; e < count; ++e)
  {
    const clap_event_header_t* event = in->get(in, e);
    if (event == nullptr)
      continue;
    // Out-of-order or late times are clamped. With 256 frames and events at 100 then 50, the spans
    // are 0..100, then 0 frames, then 100..256.
    const uint32_t at = std::clamp(event->time, position, frames);
    // The audio before the event is rendered first, so the event takes effect from its own frame.
    RenderSpan(process, position, at - position);
    position = at;
    HandleEvent(*event);
  }
  RenderSpan(process, position, frames - position);
  mSpanStart = 0;
  // Reports no output channel as constant.
  process.audio_outputs[0].constant_mask = 0;
  EmitQueuedEvents(process.out_events);
  return CLAP_PROCESS_CONTINUE;
}

void IPlugCLAP::Flush(const clap_input_events_t* in, const clap_output_events_t* out)
{
  const auto handleAll = [this, in]() {
    const uint32_t count = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
    for (uint32_t e = 0; e < count; ++e)
      if (const clap_event_header_t* event = in->get(in, e))
        HandleEvent(*event);
  };
  // When active, the flush runs like a zero-frame block under the audio-block lock. When inactive,
  // it takes the plug mutex instead.
  if (mActive)
  {
    // Active and not processing: on the audio thread, as a block of no frames.
    const AudioBlockLock blockLock(*this);
    const AudioThreadScope audioThread(*this);
    if (!BlockWithoutMutex())
      ApplyDeferredHostValues();
    handleAll();
    EmitQueuedEvents(out);
    return;
  }
  {
    PlugLock lock(Mutex());
    handleAll();
  }
  // Queued edits are emitted after the plug mutex is released.
  EmitQueuedEvents(out);
}

void IPlugCLAP::EmitQueuedEvents(const clap_output_events_t* out)
{
  // Without try_push the edit ring is still drained, so its entries are discarded rather than left
  // to pile up.
  const bool canPush = out != nullptr && out->try_push != nullptr;
  // Editor edits, in the order made. An event the host cannot take is dropped: a later
  // value of the parameter follows it.
  uint32_t tail = mEditTail.load(std::memory_order_relaxed);
  // The acquire pairs with the producer's store, so every edit before head is fully written when
  // it is read here.
  const uint32_t head = mEditHead.load(std::memory_order_acquire);
  for (; tail != head; ++tail)
  {
    // tail and head count edits without bound, and the slot is the count modulo kEditCapacity.
    const EditEvent& edit = mEdits[tail % kEditCapacity];
    if (!canPush)
      continue;
    if (edit.type == CLAP_EVENT_PARAM_VALUE)
    {
      clap_event_param_value_t value{};
      value.header = {sizeof value, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_IS_LIVE};
      value.param_id = HostParamId(edit.index);
      value.note_id = -1;
      // -1 is CLAP's wildcard for note, port, channel and key.
      value.port_index = value.channel = value.key = -1;
      value.value = edit.plain;
      out->try_push(out, &value.header);
    }
    else
    {
      clap_event_param_gesture_t gesture{};
      // Any other edit is a gesture, and edit.type is passed through as the begin or end event
      // type.
      gesture.header = {sizeof gesture, 0, CLAP_CORE_EVENT_SPACE_ID, edit.type, CLAP_EVENT_IS_LIVE};
      gesture.param_id = HostParamId(edit.index);
      out->try_push(out, &gesture.header);
    }
  }
  // The release store hands the consumed slots back to the producer.
  mEditTail.store(tail, std::memory_order_release);
  // Each owed gesture end is cleared by the exchange, so it is sent at most once and after the
  // queued edits of this call. It is cleared even when it cannot be pushed.
  for (int i = 0; i < ParamCount(); ++i)
    if (mEndOwed[static_cast<size_t>(i)].exchange(false, std::memory_order_acq_rel) && canPush)
    {
      clap_event_param_gesture_t gesture{};
      gesture.header = {sizeof gesture, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_END,
                        CLAP_EVENT_IS_LIVE};
      gesture.param_id = HostParamId(i);
      out->try_push(out, &gesture.header);
    }

  // Values the audio thread reported: the latest of each.
  if (!OnAudioThread())
    return;
  // NaN marks a slot with nothing reported.
  for (int i = 0; i < ParamCount(); ++i)
  {
    double& normalized = mAudioReported[static_cast<size_t>(i)];
    if (std::isnan(normalized) || !canPush)
      continue;
    clap_event_param_value_t value{};
    value.header = {sizeof value, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    value.param_id = HostParamId(i);
    value.note_id = -1;
    value.port_index = value.channel = value.key = -1;
    value.value = PlainOf(i, normalized);
    // Unlike editor edits, a reported value the host refuses is kept and retried on the next call.
    if (out->try_push(out, &value.header))
      normalized = kNoValue;
  }
}
