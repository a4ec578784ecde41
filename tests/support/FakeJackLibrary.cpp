// A stand-in for the JACK client library (built as libjack.so.0), so that a test can drive JUCE's
// JACK device the way a server drives it: a server with one client "system" (two capture and two
// playback ports), a sample rate and a buffer size (up to 8192 frames) that the test sets, a
// sample-rate callback called from a thread of the server's (as PipeWire's JACK calls it when its
// graph changes rate, and as every server calls it when a client activates) and process cycles the
// test runs on its own thread.
//
// JUCE finds it because a test executable linked against it has it loaded under the name it asks
// the dynamic loader for. Only what JUCE's device uses is here.

#include "tests/support/FakeJackLibrary.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Keeps a process-wide registry of clients, each owning its ports and their sample buffers, behind
// the C entry points that JUCE calls. Opening a client adds it to the registry, the callback
// setters store function pointers in it, and activation lets rate changes and process cycles reach
// it. The vortisaneFakeJack functions then act as the server: they change the rate or buffer size,
// run a cycle, and expose what a client wrote. Connections aren't modelled, so no audio moves
// between ports. One mutex guards the client list, and it is held while cycles and rate changes
// call back.
struct _jack_port
{
    std::string name;
    unsigned long flags = 0;
    // Fixed storage: jack_port_get_buffer returns it whatever frame count is asked for, so a cycle
    // longer than 8192 frames would run past its end.
    std::vector<float> buffer = std::vector<float> (8192, 0.0f);
};

struct _jack_client
{
    std::string name;
    // Held by pointer so that the handle returned by jack_port_register stays valid when the
    // vector grows; it dies with the client.
    std::vector<std::unique_ptr<_jack_port>> ports;
    JackProcessCallback process = nullptr;
    void* processArgument = nullptr;
    JackSampleRateCallback sampleRate = nullptr;
    void* sampleRateArgument = nullptr;
    bool active = false;
};

namespace
{
struct Server
{
    // Not recursive: a callback run by a cycle or a rate change must not call an entry point that
    // takes this lock, such as jack_get_ports, on the same thread.
    std::mutex lock;
    std::vector<_jack_client*> clients;
    std::vector<std::unique_ptr<_jack_port>> systemPorts;
    std::atomic<jack_nframes_t> sampleRate { 48000 };
    std::atomic<jack_nframes_t> bufferSize { 256 };

    Server()
    {
        // Directions are seen from the server's side: a capture port outputs samples to clients,
        // and a playback port takes them in.
        for (const auto* name : { "system:capture_1", "system:capture_2" })
            systemPorts.push_back (std::make_unique<_jack_port> (_jack_port { name, JackPortIsOutput | JackPortIsPhysical }));

        for (const auto* name : { "system:playback_1", "system:playback_2" })
            systemPorts.push_back (std::make_unique<_jack_port> (_jack_port { name, JackPortIsInput | JackPortIsPhysical }));
    }
};

Server& server()
{
    static Server s;
    return s;
}

void tellSampleRate (_jack_client& client)
{
    if (client.sampleRate != nullptr)
        client.sampleRate (server().sampleRate.load(), client.sampleRateArgument);
}
} // namespace

extern "C"
{
//==============================================================================
jack_client_t* jack_client_open (const char* client_name, jack_options_t, jack_status_t* status, ...)
{
    if (status != nullptr)
        *status = (jack_status_t) 0;

    auto* client = new _jack_client();
    client->name = client_name;

    const std::scoped_lock sl (server().lock);
    server().clients.push_back (client);
    return client;
}

int jack_client_close (jack_client_t* client)
{
    {
        // The client leaves the list under the lock before it is deleted, so a cycle or rate
        // change on another thread either finishes with it first or no longer finds it.
        const std::scoped_lock sl (server().lock);
        auto& clients = server().clients;

        for (auto it = clients.begin(); it != clients.end(); ++it)
            if (*it == client)
            {
                clients.erase (it);
                break;
            }
    }

    delete client;
    return 0;
}

int jack_activate (jack_client_t* client)
{
    // The rate callback runs on the caller's thread without the lock, and only if it was set
    // before activation.
    client->active = true;
    // Servers tell a client the rate as it activates.
    tellSampleRate (*client);
    return 0;
}

int jack_deactivate (jack_client_t* client)
{
    client->active = false;
    return 0;
}

jack_nframes_t jack_get_buffer_size (jack_client_t*)
{
    return server().bufferSize.load();
}

jack_nframes_t jack_get_sample_rate (jack_client_t*)
{
    return server().sampleRate.load();
}

void jack_on_shutdown (jack_client_t*, JackShutdownCallback, void*) {}
void jack_on_info_shutdown (jack_client_t*, JackInfoShutdownCallback, void*) {}
void jack_set_error_function (void (*) (const char*)) {}

int jack_set_process_callback (jack_client_t* client, JackProcessCallback callback, void* argument)
{
    client->process = callback;
    client->processArgument = argument;
    return 0;
}

int jack_set_sample_rate_callback (jack_client_t* client, JackSampleRateCallback callback, void* argument)
{
    client->sampleRate = callback;
    client->sampleRateArgument = argument;
    return 0;
}

int jack_set_xrun_callback (jack_client_t*, JackXRunCallback, void*)
{
    return 0;
}

int jack_set_port_connect_callback (jack_client_t*, JackPortConnectCallback, void*)
{
    return 0;
}

//==============================================================================
jack_port_t* jack_port_register (jack_client_t* client, const char* port_name, const char*, unsigned long flags, unsigned long)
{
    client->ports.push_back (std::make_unique<_jack_port> (_jack_port { client->name + ":" + port_name, flags }));
    return client->ports.back().get();
}

// Name and type patterns are ignored; a port matches when it has every requested flag. Asking for
// JackPortIsOutput finds the capture ports and the clients' outputs, while adding
// JackPortIsPhysical leaves the system's two, and 0 matches every port.
const char** jack_get_ports (jack_client_t*, const char*, const char*, unsigned long flags)
{
    std::vector<const _jack_port*> found;

    {
        const std::scoped_lock sl (server().lock);

        for (const auto& port : server().systemPorts)
            if ((port->flags & flags) == flags)
                found.push_back (port.get());

        for (const auto* client : server().clients)
            for (const auto& port : client->ports)
                if ((port->flags & flags) == flags)
                    found.push_back (port.get());
    }

    // The extra zeroed slot is the terminating null, so no matches gives an array holding just
    // that. It comes from calloc because jack_free uses free; the strings still belong to the
    // ports.
    auto** names = static_cast<const char**> (std::calloc (found.size() + 1, sizeof (const char*)));

    for (size_t i = 0; i < found.size(); ++i)
        names[i] = found[i]->name.c_str();

    return names;
}

void jack_free (void* pointer)
{
    std::free (pointer);
}

jack_port_t* jack_port_by_name (jack_client_t*, const char* port_name)
{
    const std::scoped_lock sl (server().lock);

    for (const auto& port : server().systemPorts)
        if (port->name == port_name)
            return port.get();

    for (const auto* client : server().clients)
        for (const auto& port : client->ports)
            if (port->name == port_name)
                return port.get();

    return nullptr;
}

jack_port_t* jack_port_by_id (jack_client_t*, jack_port_id_t)
{
    return nullptr;
}

const char* jack_port_name (const jack_port_t* port)
{
    return port->name.c_str();
}

int jack_port_flags (const jack_port_t* port)
{
    return (int) port->flags;
}

int jack_connect (jack_client_t*, const char*, const char*)
{
    return 0;
}

int jack_port_connected (const jack_port_t*)
{
    return 1;
}

int jack_port_connected_to (const jack_port_t*, const char*)
{
    return 1;
}

void* jack_port_get_buffer (jack_port_t* port, jack_nframes_t)
{
    return port->buffer.data();
}

jack_nframes_t jack_port_get_total_latency (jack_client_t*, jack_port_t*)
{
    return 0;
}

//==============================================================================
void vortisaneFakeJackChangeSampleRate (unsigned int newRate)
{
    // Stored before the thread starts, so callbacks that ask for the rate already get the new one.
    server().sampleRate.store (newRate);

    // Told from a thread of the server's, not the caller's.
    std::thread notifier ([] {
        const std::scoped_lock sl (server().lock);

        for (auto* client : server().clients)
            if (client->active)
                tellSampleRate (*client);
    });
    // Waiting here means every active client's callback has returned before the test goes on.
    notifier.join();
}

// No client is told; the new size shows in the next query and the next cycle.
void vortisaneFakeJackChangeBufferSize (unsigned int newSize)
{
    server().bufferSize.store (newSize);
}

const float* vortisaneFakeJackClientOutput (int number)
{
    // The colon and the match at the end of the name keep numbers apart: 1 gives ":out_1", which
    // fits "app:out_1" but not "app:out_11". The first client opened wins, and the pointer lasts
    // until that client closes.
    const auto suffix = ":out_" + std::to_string (number);
    const std::scoped_lock sl (server().lock);

    for (const auto* client : server().clients)
        for (const auto& port : client->ports)
            if ((port->flags & JackPortIsOutput) != 0 && port->name.size() > suffix.size()
                && port->name.compare (port->name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return port->buffer.data();

    return nullptr;
}

void vortisaneFakeJackRunCycle()
{
    // Read once, so every client in the cycle gets the same frame count even if the size changes
    // meanwhile.
    const auto frames = server().bufferSize.load();
    const std::scoped_lock sl (server().lock);

    for (auto* client : server().clients)
        if (client->active && client->process != nullptr)
            client->process (frames, client->processArgument);
}
}
