/* Times a program's cold start as its user sees it: from starting the command to the moment its
 * first window is mapped on the X display (the MapNotify of a new child of the root window),
 * then asks that window to close (WM_DELETE_WINDOW, which Wine turns into WM_CLOSE) and waits
 * for the program to end, killing it after ten seconds. A native program of the build machine,
 * built by bench/cold_start.sh.
 *
 *     first_window COMMAND [ARGS...]
 *
 * Prints "first_window_ms: N" and exits 0, or exits 1 when no window came within a minute. */

#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* Waits up to `ms` for the child to end; 1 when it has. */
static int wait_child(pid_t child, double ms)
{
    double const end = now_ms() + ms;
    for (;;) {
        int status;
        pid_t const done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno == ECHILD))
            return 1;
        if (now_ms() >= end)
            return 0;
        usleep(10 * 1000);
    }
}

static void ask_to_close(Display* display, Window window)
{
    Atom const protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom const delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)delete_window;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: first_window COMMAND [ARGS...]\n");
        return 2;
    }
    Display* const display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "first_window: cannot open the display\n");
        return 2;
    }
    Window const root = DefaultRootWindow(display);
    /* Watching starts before the program does, so that no map can be missed. */
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    double const start = now_ms();
    pid_t const child = fork();
    if (child < 0) {
        perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        perror("exec");
        _exit(127);
    }

    int const fd = ConnectionNumber(display);
    double mapped = -1;
    Window window = 0;
    while (mapped < 0 && now_ms() - start < 60000) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            /* Menus and tooltips are override-redirect; the program's first window is not. */
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                mapped = now_ms();
                window = event.xmap.window;
                break;
            }
        }
        if (mapped >= 0)
            break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "first_window: the program ended before it mapped a window\n");
            return 1;
        }
        struct pollfd ready = { fd, POLLIN, 0 };
        poll(&ready, 1, 20);
    }
    if (mapped < 0) {
        fprintf(stderr, "first_window: no window within a minute\n");
        kill(child, SIGKILL);
        wait_child(child, 5000);
        return 1;
    }
    printf("first_window_ms: %.1f\n", mapped - start);
    fflush(stdout);

    ask_to_close(display, window);
    if (!wait_child(child, 10000)) {
        fprintf(stderr, "first_window: the program did not close; killed\n");
        kill(child, SIGKILL);
        wait_child(child, 5000);
    }
    XCloseDisplay(display);
    return 0;
}
