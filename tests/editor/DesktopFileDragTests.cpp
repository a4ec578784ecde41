// GoogleTest comes before Xlib's macros (None, Bool), which would clash with its names.
#include <gtest/gtest.h>

// Xlib's declarations: the test is a drag source of its own on a second X connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <array>
#include <optional>
#include <vector>

using namespace vortisane::testing;

namespace
{
// A drag source such as a file manager, speaking the XDND protocol to the editor's window over its
// own X connection: it offers a uri-list, hands it over when the window asks for it, and records
// every status the window sends back.
class DesktopDragSource
{
public:
    struct Answer
    {
        bool accepted = false;
        ::Atom action = 0;
    };

    DesktopDragSource()
    {
        display = x().xOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        const auto root = x().xDefaultRootWindow (display);
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        source = x().xCreateWindow (display, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, nullptr,
                                    CWOverrideRedirect, &attributes);
        x().xSync (display, False);
    }

    ~DesktopDragSource()
    {
        if (display == nullptr)
            return;

        x().xDestroyWindow (display, source);
        x().xCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // Drags the uri-list over target at (rootX, rootY) and waits until the window has answered after
    // receiving the data; then moves the pointer a little and waits for that answer too. The two
    // answers, or none when the window never answered.
    std::pair<std::optional<Answer>, std::optional<Answer>> dragOver (::Window target, int rootX, int rootY, const juce::String& uriList)
    {
        offered = uriList;
        served = false;
        answers.clear();

        x().xSetSelectionOwner (display, atom ("XdndSelection"), source, CurrentTime);
        send (target, "XdndEnter", { (long) source, (long) (dndVersion << 24), (long) atom ("text/uri-list"), 0, 0 });
        sendPosition (target, rootX, rootY);

        // Until the data went over and an answer came after it (a window that never answers again
        // leaves the answer it gave before the data).
        size_t answersBeforeData = 0;
        for (int i = 0; i < 100; ++i)
        {
            pumpMessages (20);
            const auto wasServed = served;
            readEvents();

            if (! wasServed && served)
                answersBeforeData = answers.size();

            if (served && answers.size() > answersBeforeData)
                break;
        }

        std::optional<Answer> afterData;
        if (! answers.empty())
            afterData = answers.back();

        const auto answersBeforeMove = answers.size();
        sendPosition (target, rootX + 7, rootY + 5);

        for (int i = 0; i < 100 && answers.size() == answersBeforeMove; ++i)
        {
            pumpMessages (20);
            readEvents();
        }

        std::optional<Answer> afterMove;
        if (answers.size() > answersBeforeMove)
            afterMove = answers.back();

        send (target, "XdndLeave", { (long) source, 0, 0, 0, 0 });
        pumpMessages (40);
        readEvents();
        return { afterData, afterMove };
    }

private:
    // JUCE's XDND version: the window refuses any newer one.
    static constexpr long dndVersion = 3;

    static juce::X11Symbols& x() { return *juce::X11Symbols::getInstance(); }

    ::Atom atom (const char* name) { return x().xInternAtom (display, name, False); }

    void send (::Window target, const char* type, std::array<long, 5> data)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target;
        event.xclient.message_type = atom (type);
        event.xclient.format = 32;
        for (size_t i = 0; i < data.size(); ++i)
            event.xclient.data.l[i] = data[i];
        x().xSendEvent (display, target, False, NoEventMask, &event);
        x().xFlush (display);
    }

    void sendPosition (::Window target, int rootX, int rootY)
    {
        send (target, "XdndPosition", { (long) source, 0, (long) ((rootX << 16) | rootY), CurrentTime, (long) atom ("XdndActionCopy") });
    }

    void readEvents()
    {
        while (x().xPending (display) > 0)
        {
            XEvent event {};
            x().xNextEvent (display, &event);

            if (event.type == ClientMessage && event.xclient.message_type == atom ("XdndStatus"))
                answers.push_back ({ (event.xclient.data.l[1] & 1) != 0, (::Atom) event.xclient.data.l[4] });
            else if (event.type == SelectionRequest)
                serve (event.xselectionrequest);
        }
    }

    void serve (const XSelectionRequestEvent& request)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;

        if (request.target == atom ("text/uri-list"))
        {
            const auto bytes = offered.toStdString();
            x().xChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (bytes.data()), (int) bytes.size());
            reply.xselection.property = request.property;
            served = true;
        }

        x().xSendEvent (display, request.requestor, False, NoEventMask, &reply);
        x().xFlush (display);
    }

    ::Display* display = nullptr;
    ::Window source = 0;
    juce::String offered;
    bool served = false;
    std::vector<Answer> answers;
};

juce::String uriFor (const juce::File& file)
{
    return "file://" + file.getFullPathName();
}
} // namespace

// A file manager asks the window, while the user drags over it, whether the drop would be taken, and
// shows the drop cursor only on a yes. The window must answer as the editor would decide the drop:
// yes for one supported audio file, no for anything the drop would then ignore, in the answer that
// follows the data and in the answers while the pointer moves on.
TEST (DesktopFileDrag, TheSourceIsToldYesOnlyForWhatTheEditorTakes)
{
    ignoreMissingWindowManagerErrors();

    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    window.tick();
    pumpMessages (100);

    DesktopDragSource source;
    ASSERT_TRUE (source.isOpen());

    const auto folder = fixtureFolder();
    const auto wav = writeWav ("desktop-drag.wav", 1, 8000.0, 800);
    const auto second = writeWav ("desktop-drag-second.wav", 1, 8000.0, 800);
    const auto text = folder.getChildFile ("desktop-drag.txt");
    text.replaceWithText ("not audio");

    struct Case
    {
        const char* what;
        juce::String uriList;
        bool accepted;
    };
    const Case cases[] = {
        { "one WAV", uriFor (wav) + "\r\n", true },
        { "one WAV named for this machine", "file://localhost" + wav.getFullPathName() + "\r\n", true },
        { "one WAV after a comment line", "# dragged from a file manager\r\n" + uriFor (wav) + "\r\n", true },
        { "a text file", uriFor (text) + "\r\n", false },
        { "a folder", uriFor (folder) + "\r\n", false },
        { "two WAVs", uriFor (wav) + "\r\n" + uriFor (second) + "\r\n", false },
        { "a WAV that is not there", uriFor (folder.getChildFile ("gone.wav")) + "\r\n", false },
    };

    auto& peer = window.peer();
    const auto target = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    const auto centre = window.editor().getScreenBounds().getCentre();

    for (const auto& c : cases)
    {
        const auto [afterData, afterMove] = source.dragOver (target, centre.x, centre.y, c.uriList);

        ASSERT_TRUE (afterData.has_value()) << c.what;
        EXPECT_EQ (afterData->accepted, c.accepted) << c.what << ": the answer once the data arrived";
        ASSERT_TRUE (afterMove.has_value()) << c.what;
        EXPECT_EQ (afterMove->accepted, c.accepted) << c.what << ": the answer as the pointer moved on";

        if (! c.accepted)
        {
            EXPECT_EQ (afterMove->action, (::Atom) None) << c.what << ": a refusal names no action";
        }
    }
}
