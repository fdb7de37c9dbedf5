#include "platform/ui.h"

#include <X11/Xlib.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <malloc.h>

#include <csignal>
#include <cstdlib>

#include "platform/linux/app_icon.h"

// Xlib defines Status as a macro; the host's own Status is meant below.
#undef Status

namespace cm {

Status initUi(int& argc, char**& argv, const std::string& programName) {
  // The input thread opens a second Xlib connection; Xlib must know about
  // threads before any other call in the process.
  XInitThreads();
  // Sets WM_CLASS on every window of the program.
  g_set_prgname(programName.c_str());
  // The web view draws without GPU compositing, so it needs no DMA-BUF
  // renderer; leaving it out starts the view faster and saves memory. Set
  // here, before any thread runs; the browser processes inherit it and a
  // value the user set wins.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // The page's script heap is a few megabytes. By default the engine marks
  // it with several helper threads (seven on a 15-core machine), and a
  // collection wakes them all several times over; one marker does the same
  // work without those wakes.
  g_setenv("JSC_numberOfGCMarkers", "1", FALSE);
  // The engine's top compiler tier makes the busiest scene only a tenth of a
  // millisecond faster a picture, and its compiler's working memory and code
  // stay resident: 2.6 MB in the web process. The tiers below it remain.
  g_setenv("JSC_useFTLJIT", "0", FALSE);
  // Code that runs only a few hundred or thousand times, at page start or for
  // the first pictures, is compiled less far and holds less: about 3 MB for
  // the first compiler, 4 to 6 MB for the optimizing one. Code that stays busy,
  // such as the scene's drawing, still reaches both within seconds. The CPU
  // while the player types, over a chest's reveal and up to "page shown"
  // stayed the same; a higher optimizing threshold saved nothing more.
  g_setenv("JSC_thresholdForJITAfterWarmUp", "5000", FALSE);
  g_setenv("JSC_thresholdForJITSoon", "1000", FALSE);
  for (const char* name : {"JSC_thresholdForOptimizeAfterWarmUp", "JSC_thresholdForOptimizeAfterLongWarmUp",
                           "JSC_thresholdForOptimizeSoon"}) {
    g_setenv(name, "50000", FALSE);
  }
  // The bytecode of functions that ran only at start (setting up, the first
  // pictures, catching up) is dropped once collections find it unused for a
  // while, and made again should such a function run once more: 0.4 to 0.8 MB
  // less at rest, 1 MB less while the player types in a late game, at the
  // same CPU.
  g_setenv("JSC_useUnlinkedCodeBlockJettisoning", "true", FALSE);
  // The host's threads (page server, input, saves, leaderboard) allocate
  // little, yet with an arena each they kept 1.3 MB of freed memory in all
  // after the burst of serving the page. Two arenas are plenty for them.
  mallopt(M_ARENA_MAX, 2);
  // Counting input and placing the overlay use X11; on Wayland this runs through XWayland.
  gdk_set_allowed_backends("x11");
  if (gtk_init_check(&argc, &argv)) {
    gdk_set_program_class(programName.c_str());
    useAppIcon();
    return {};
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return fail("No graphical desktop was found (DISPLAY is not set). Start Clackmoor from a desktop session.");
  }
  return fail(std::string("The display \"") + display + "\" could not be opened. Start Clackmoor from a desktop session.");
}

void onEndRequest(std::function<void()> fn) {
  auto* shared = new std::function<void()>(std::move(fn));  // kept for the life of the process
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal,
        +[](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_CONTINUE;
        },
        shared);
  }
}

}  // namespace cm
