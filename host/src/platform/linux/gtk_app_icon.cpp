// The program's icon on GTK: every size as a pixbuf in the default icon list.
#include <gtk/gtk.h>

#include "platform/linux/app_icon.h"

namespace cm {

namespace {

GdkPixbuf* decoded(const AppIconFile& file) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  const auto* bytes = reinterpret_cast<const guchar*>(file.png.data());
  bool read = gdk_pixbuf_loader_write(loader, bytes, file.png.size(), nullptr);
  read = gdk_pixbuf_loader_close(loader, nullptr) && read;
  GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

void useAppIcon() {
  GList* list = nullptr;
  for (const AppIconFile& file : appIconFiles()) {
    if (GdkPixbuf* pixbuf = decoded(file)) list = g_list_append(list, pixbuf);
  }
  if (list == nullptr) return;
  gtk_window_set_default_icon_list(list);
  g_list_free_full(list, g_object_unref);
}

}  // namespace cm
