// Writes a sound, recovering a stream that refused it after running dry.
#include "os/linux/sound/RecoveringWrite.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace ostrel::os::linux_sound {
namespace {

bool recoverable(long error) { return error == -EPIPE || error == -ESTRPIPE; }

// The sign is tested before the cast, so a negative error code is never compared as a huge
// unsigned count. A short count is lost too: 300 of 480 frames taken gives Lost, and the other 180
// are not written later.
WriteOutcome wholeOrLost(long written, unsigned long frames, WriteOutcome whenWhole) {
    return written >= 0 && static_cast<unsigned long>(written) == frames ? whenWhole : WriteOutcome::Lost;
}

}  // namespace

void LastingSoundError::note(long result) {
    if (result >= 0 || result == -EAGAIN || result == -EPIPE || result == -ESTRPIPE || result == -EINTR)
        return;
    int none = 0;
    // The exchange succeeds only while the code is still 0, so when two threads note errors at
    // once, one code is kept and later ones leave it alone.
    code_.compare_exchange_strong(none, static_cast<int>(result), std::memory_order_relaxed);
}

long AlsaWriteCalls::writeFrames(const void* samples, unsigned long frames) {
    const long written = snd_pcm_writei(pcm_, samples, frames);
    if (errors_)
        errors_->note(written);
    return written;
}

int AlsaWriteCalls::recover(int error) { return snd_pcm_recover(pcm_, error, 1 /* silent */); }

WriteOutcome writeRecovering(PcmWriteCalls& calls, const void* samples, unsigned long frames) {
    const long first = calls.writeFrames(samples, frames);
    if (!recoverable(first))
        return wholeOrLost(first, frames, WriteOutcome::Written);
    // Recovery is tried once: a second refusal falls through wholeOrLost as Lost.
    if (calls.recover(static_cast<int>(first)) != 0)
        return WriteOutcome::Lost;
    return wholeOrLost(calls.writeFrames(samples, frames), frames, WriteOutcome::Recovered);
}

}  // namespace ostrel::os::linux_sound
