// The real program on an X server without GLX: the "ERROR" box, answered here, then status 1.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "Harness.h"

namespace
{

// An Xvfb of our own without the GLX extension, on a display number it picks itself.
struct ServerWithoutGLX
{
    pid_t pid = -1;
    std::string display;

    ServerWithoutGLX()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-extension", "GLX", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes the number and the line feed separately; closing the pipe before
        // the line feed has arrived makes it give up.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }

    ~ServerWithoutGLX()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

Window FindWindowNamed(Display* display, Window window, const char* name)
{
    char* windowName = nullptr;
    if (XFetchName(display, window, &windowName) && windowName)
    {
        const bool match = std::string(windowName) == name;
        XFree(windowName);
        if (match)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = FindWindowNamed(display, children[i], name);
    if (children)
        XFree(children);
    return found;
}

}  // namespace

TEST(NoGLX, ShowsTheOpenGLErrorBoxAndExitsWithStatus1)
{
    ServerWithoutGLX server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb could not be started";

    // The server accepts connections before the program is started.
    Display* display = nullptr;
    for (int i = 0; i < 100 && !display; ++i)
    {
        display = XOpenDisplay(server.display.c_str());
        if (!display)
            usleep(100000);
    }
    ASSERT_NE(display, nullptr);

    const pid_t program = fork();
    if (program == 0)
    {
        setenv("DISPLAY", server.display.c_str(), 1);
        execl(HALCOSA_EXECUTABLE, HALCOSA_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(program, 0);

    int eventBase, errorBase;
    EXPECT_FALSE(XQueryExtension(display, "GLX", &eventBase, &errorBase, &errorBase));

    // Wait for the box (up to 30 s on a loaded machine), then answer it as a user would: the
    // keyboard focus on the box and Return on its OK button.
    Window box = 0;
    for (int i = 0; i < 300 && !box; ++i)
    {
        usleep(100000);
        box = FindWindowNamed(display, DefaultRootWindow(display), "ERROR");
    }
    ASSERT_NE(box, 0u) << "no window titled ERROR appeared";
    usleep(300000);
    XSetInputFocus(display, box, RevertToParent, CurrentTime);
    XSync(display, False);
    usleep(100000);
    const KeyCode enter = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, enter, True, 0);
    XTestFakeKeyEvent(display, enter, False, 0);
    XSync(display, False);

    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 300 && done == 0; ++i)
    {
        usleep(100000);
        done = waitpid(program, &status, WNOHANG);
    }
    if (done == 0)
    {
        kill(program, SIGKILL);
        waitpid(program, &status, 0);
        FAIL() << "the program did not end after the box was answered";
    }
    XCloseDisplay(display);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
