// A libpipewire capture stream on a sink's monitor, timed by the graph's clock.
#include "support/sound/MonitorCapture.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <ctime>

namespace ostrel::test {
namespace {

// PipeWire calls onProcess for each graph cycle; it dequeues a buffer, works out the UTC time of
// its first frame, passes both to onBlock and queues the buffer again. The constructor sets up the
// loop, the stream and its single format, connects, and starts the loop last; failures go into
// error, not exceptions. State is shared between threads: error is written only in the
// constructor, while raiseError is written later by PipeWire's thread and so is atomic.
constexpr unsigned kRate = 48000;
// Above every thread of a loaded machine's other work, below the sound server's
// graph (88) and the program's own pulse and sound threads (99, 98), so that the
// capture neither misses a cycle nor delays what it records.
constexpr int kCapturePriority = 80;
constexpr std::int64_t kSecondNs = 1'000'000'000;

std::int64_t clockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * kSecondNs + now.tv_nsec;
}

}  // namespace

struct MonitorCapture::State {
    OnBlock onBlock;
    std::string error;
    bool raise = true;
    bool raiseTried = false;  // on PipeWire's thread only
    std::atomic<int> raiseError{-1};
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
};

namespace {

void onProcess(void* data) {
    auto* state = static_cast<MonitorCapture::State*>(data);
    if (!state->raiseTried && state->raise) {
        // Set before the attempt, so that a refused raise is not asked for again in every cycle.
        state->raiseTried = true;
        const sched_param param{kCapturePriority};
        state->raiseError.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param));
    }
    pw_buffer* buffer = pw_stream_dequeue_buffer(state->stream);
    if (!buffer)
        return;
    spa_buffer* spaBuffer = buffer->buffer;
    if (spaBuffer->datas[0].data && spaBuffer->datas[0].chunk) {
        pw_time time{};
        pw_stream_get_time_n(state->stream, &time, sizeof time);
        // The graph's clock is CLOCK_MONOTONIC; the offset to UTC is read beside it.
        const std::int64_t utcMinusMonotonic = clockNs(CLOCK_REALTIME) - clockNs(CLOCK_MONOTONIC);
        // What the monitor gives in this cycle left the sink `delay` frames ago.
        const std::int64_t delayNs = time.rate.denom ? time.delay * kSecondNs * time.rate.num / time.rate.denom : 0;
        const auto* samples =
            static_cast<const float*>(SPA_PTROFF(spaBuffer->datas[0].data, spaBuffer->datas[0].chunk->offset, void));
        const std::size_t count = spaBuffer->datas[0].chunk->size / sizeof(float);
        // With a rate of 1/48000, a delay of 480 frames takes 10,000,000 ns off the cycle's time.
        // The span points into PipeWire's buffer, which goes back right after this call, so
        // onBlock must copy what it wants to keep; it also runs inside the cycle and must be
        // quick.
        state->onBlock({{samples, count}, time.now - delayNs + utcMinusMonotonic, kRate});
    }
    pw_stream_queue_buffer(state->stream, buffer);
}

const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.process = onProcess;
    return events;
}();

}  // namespace

MonitorCapture::MonitorCapture(const std::string& sinkName, OnBlock onBlock, bool raise)
    : state_(std::make_unique<State>()) {
    state_->onBlock = std::move(onBlock);
    state_->raise = raise;
    pw_init(nullptr, nullptr);
    state_->loop = pw_thread_loop_new("ostrel-monitor", nullptr);
    pw_properties* props =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Production",
                          PW_KEY_TARGET_OBJECT, sinkName.c_str(), PW_KEY_STREAM_CAPTURE_SINK, "true", nullptr);
    // The stream takes ownership of props. State lives on the heap, so the pointer that onProcess
    // receives stays valid.
    state_->stream = pw_stream_new_simple(pw_thread_loop_get_loop(state_->loop), "ostrel-monitor", props,
                                          &kStreamEvents, state_.get());
    if (!state_->loop || !state_->stream) {
        state_->error = "cannot create a PipeWire stream";
        return;
    }
    std::uint8_t podBuffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.channels = 1;
    info.rate = kRate;
    // With only this format offered, onProcess can read floats and count one sample as one frame.
    // The pod lies in podBuffer, which must live through the connect call.
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_RT_PROCESS);
    // The loop's thread is not running yet, so connecting needs no loop lock.
    if (pw_stream_connect(state_->stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) != 0 ||
        pw_thread_loop_start(state_->loop) != 0)
        state_->error = "cannot connect to PipeWire (is it running for XDG_RUNTIME_DIR?)";
}

MonitorCapture::~MonitorCapture() {
    // With the thread stopped, the stream can be destroyed without the loop's lock. It goes before
    // the loop it was built on, and state_ is freed after both.
    if (state_->loop)
        pw_thread_loop_stop(state_->loop);
    if (state_->stream)
        pw_stream_destroy(state_->stream);
    if (state_->loop)
        pw_thread_loop_destroy(state_->loop);
    pw_deinit();
}

// True once set-up succeeded; the link to the sink is made asynchronously afterwards.
bool MonitorCapture::ok() const { return state_->error.empty(); }
int MonitorCapture::captureRaiseError() const { return state_->raiseError.load(); }
const std::string& MonitorCapture::error() const { return state_->error; }

}  // namespace ostrel::test
