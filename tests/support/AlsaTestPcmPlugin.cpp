// An ALSA PCM plug-in for the tests of the program's ALSA device: a playback device that takes
// everything written at once. Two configuration arguments make it misbehave as the PCM of a sound
// server does when the server goes away or stops answering:
// - "failures": its first so many position queries (a negative number: every query) report an
//   underrun; every transfer then fails with an underrun, and every recovery succeeds;
// - "stallafter": after so many transfers it plays nothing more, so its buffer stays full, and it
//   never becomes ready again.
//
// ALSA loads it from a configuration such as
//     pcm_type.vortisane_test { lib "/path/libasound_module_pcm_vortisane_test.so" }
//     pcm.gone { type vortisane_test failures -1 hint { show on description "Gone" } }

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
struct TestPcm
{
    snd_pcm_ioplug_t io {};
    long failuresLeft = 0;
    long transfersBeforeStall = -1;
    bool stalled = false;
    snd_pcm_uframes_t stalledPosition = 0;
    // Readable while the device is ready: it is written once and read only when the device stalls.
    int eventFd = -1;
};

TestPcm& pcmOf (snd_pcm_ioplug_t* io)
{
    return *static_cast<TestPcm*> (io->private_data);
}

int startPcm (snd_pcm_ioplug_t*)
{
    return 0;
}

int stopPcm (snd_pcm_ioplug_t*)
{
    return 0;
}

int preparePcm (snd_pcm_ioplug_t*)
{
    return 0;
}

snd_pcm_sframes_t pointerOfPcm (snd_pcm_ioplug_t* io)
{
    auto& pcm = pcmOf (io);

    if (pcm.failuresLeft != 0)
    {
        if (pcm.failuresLeft > 0)
            --pcm.failuresLeft;

        return -EPIPE;
    }

    if (pcm.stalled)
        return (snd_pcm_sframes_t) pcm.stalledPosition;

    // Everything written has been played but for the buffer less one period: the buffer stays as full
    // as a writer that keeps up keeps a real device's.
    const auto lag = io->buffer_size - io->period_size;
    const auto played = io->appl_ptr > lag ? io->appl_ptr - lag : 0;
    return (snd_pcm_sframes_t) (played % io->buffer_size);
}

snd_pcm_sframes_t transferToPcm (snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*, snd_pcm_uframes_t, snd_pcm_uframes_t size)
{
    auto& pcm = pcmOf (io);

    if (! pcm.stalled && pcm.transfersBeforeStall == 0)
    {
        // From now on nothing is played and the device never becomes ready again; this transfer
        // fills what was left of the buffer.
        pcm.stalled = true;
        pcm.stalledPosition = io->hw_ptr % io->buffer_size;
        eventfd_t value = 0;
        eventfd_read (pcm.eventFd, &value);
    }
    else if (pcm.transfersBeforeStall > 0)
    {
        --pcm.transfersBeforeStall;
    }

    return (snd_pcm_sframes_t) size;
}

int pollRevents (snd_pcm_ioplug_t*, struct pollfd* fds, unsigned int count, unsigned short* revents)
{
    // The descriptor is readable while the device can take more.
    *revents = (count > 0 && (fds[0].revents & POLLIN) != 0) ? POLLOUT : 0;
    return 0;
}

int closePcm (snd_pcm_ioplug_t* io)
{
    auto* pcm = &pcmOf (io);

    if (pcm->eventFd >= 0)
        ::close (pcm->eventFd);

    delete pcm;
    return 0;
}

const snd_pcm_ioplug_callback_t callbacks = [] {
    snd_pcm_ioplug_callback_t c {};
    c.start = startPcm;
    c.stop = stopPcm;
    c.pointer = pointerOfPcm;
    c.transfer = transferToPcm;
    c.close = closePcm;
    c.prepare = preparePcm;
    c.poll_revents = pollRevents;
    return c;
}();

int setConstraints (snd_pcm_ioplug_t& io)
{
    static const unsigned int accesses[] { SND_PCM_ACCESS_RW_INTERLEAVED };
    static const unsigned int formats[] { SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S16_LE };

    int error = 0;

    if ((error = snd_pcm_ioplug_set_param_list (&io, SND_PCM_IOPLUG_HW_ACCESS, 1, accesses)) < 0
        || (error = snd_pcm_ioplug_set_param_list (&io, SND_PCM_IOPLUG_HW_FORMAT, 3, formats)) < 0
        || (error = snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2)) < 0
        || (error = snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_RATE, 44100, 48000)) < 0
        || (error = snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 64 * 1024)) < 0
        || (error = snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0
        || (error = snd_pcm_ioplug_set_param_minmax (&io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128, 1024 * 1024)) < 0)
        return error;

    return 0;
}
} // namespace

extern "C"
{
SND_PCM_PLUGIN_DEFINE_FUNC (vortisane_test)
{
    (void) root;

    if (stream != SND_PCM_STREAM_PLAYBACK)
        return -EINVAL;

    long failures = 0, stallAfter = -1;
    snd_config_iterator_t i, next;

    snd_config_for_each (i, next, conf)
    {
        auto* entry = snd_config_iterator_entry (i);
        const char* id = nullptr;

        if (snd_config_get_id (entry, &id) < 0)
            continue;

        if (std::strcmp (id, "comment") == 0 || std::strcmp (id, "type") == 0 || std::strcmp (id, "hint") == 0)
            continue;

        if (std::strcmp (id, "failures") == 0 && snd_config_get_integer (entry, &failures) == 0)
            continue;

        if (std::strcmp (id, "stallafter") == 0 && snd_config_get_integer (entry, &stallAfter) == 0)
            continue;

        SNDERR ("Unknown field %s", id);
        return -EINVAL;
    }

    auto* pcm = new TestPcm();
    pcm->failuresLeft = failures;
    pcm->transfersBeforeStall = stallAfter;
    pcm->eventFd = ::eventfd (1, EFD_NONBLOCK | EFD_CLOEXEC);

    pcm->io.version = SND_PCM_IOPLUG_VERSION;
    pcm->io.name = "Vortisane test PCM";
    pcm->io.callback = &callbacks;
    pcm->io.private_data = pcm;
    pcm->io.poll_fd = pcm->eventFd;
    pcm->io.poll_events = POLLIN;
    pcm->io.mmap_rw = 0;

    if (auto error = snd_pcm_ioplug_create (&pcm->io, name, stream, mode); error < 0)
    {
        ::close (pcm->eventFd);
        delete pcm;
        return error;
    }

    if (auto error = setConstraints (pcm->io); error < 0)
    {
        snd_pcm_ioplug_delete (&pcm->io);
        return error;
    }

    *pcmp = pcm->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL (vortisane_test);
}
