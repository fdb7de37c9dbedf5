#include "platform/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace cm {

void messageBox(const std::string& caption, const std::string& text) {
  // Also on stderr, so a start from a terminal or a script shows why it stopped.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace cm
