#pragma once
// Ownership of GLib and GMime objects for the mailbox code. Only the .cpp files of
// this folder include it, so that GLib stays out of every public header.
#include <gmime/gmime.h>

#include <memory>
#include <type_traits>

namespace mailbox {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

// Owns one reference to a GObject (streams, parsers, messages, filters).
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GDateTimeUnref {
    void operator()(GDateTime *when) const { g_date_time_unref(when); }
};

} // namespace mailbox
