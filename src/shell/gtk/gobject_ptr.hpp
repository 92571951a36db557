#pragma once
// Ownership of GLib resources: one reference of a GObject, one block, boxed value or error that
// GLib hands over, one signal connection. Each is released exactly once, by its destructor.

#include <utility>

#include <glib-object.h>

namespace vane {

// A move-only handle on something that GLib hands over, released exactly once with `Release`:
// g_free for texts and arrays, the type's own unref function for boxed values such as GBytes,
// g_error_free for an error.
template <class T, auto Release>
class GHandle {
public:
    GHandle() = default;
    explicit GHandle(T* value) : value_(value) {}
    GHandle(const GHandle&) = delete;
    GHandle& operator=(const GHandle&) = delete;
    GHandle(GHandle&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    GHandle& operator=(GHandle&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = std::exchange(other.value_, nullptr);
        }
        return *this;
    }
    ~GHandle() { reset(); }

    void reset() {
        if (T* value = std::exchange(value_, nullptr)) Release(value);
    }

    T* get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

private:
    T* value_ = nullptr;
};

// Holds one full reference of a GObject.
template <class T>
class GObjectPtr : public GHandle<T, g_object_unref> {
public:
    GObjectPtr() = default;

    // Takes over a full reference that the caller owns (the return value of a *_new function
    // whose object is not floating).
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Adds a full reference of its own (g_object_ref) to an object that someone else owns. A
    // floating object stays floating: its floating reference is still its maker's to hand on.
    static GObjectPtr borrow(T* object) {
        if (object != nullptr) g_object_ref(object);
        return GObjectPtr(object);
    }
    // Takes ownership of a newly made object (g_object_ref_sink). A floating one, such as a
    // widget fresh from its *_new function and not yet packed, has its floating reference made
    // the full reference held here, and nothing is added; one that is not floating gets a full
    // reference of its own added, as with borrow.
    static GObjectPtr sink(T* object) {
        if (object != nullptr) g_object_ref_sink(object);
        return GObjectPtr(object);
    }

private:
    explicit GObjectPtr(T* object) : GHandle<T, g_object_unref>(object) {}
};

template <class T>
using GFreePtr = GHandle<T, g_free>;
using GBytesPtr = GHandle<GBytes, g_bytes_unref>;
using GErrorPtr = GHandle<GError, g_error_free>;

using GFreeText = GFreePtr<gchar>;

// One signal handler, disconnected when the connection is destroyed (if the object has not
// already dropped it). Holds a reference of the object, so the handler id stays meaningful.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
        : instance_(GObjectPtr<GObject>::borrow(G_OBJECT(instance))),
          id_(g_signal_connect(instance, signal, callback, data)) {}

    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept
        : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            instance_ = std::move(other.instance_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    void disconnect() {
        if (id_ != 0 && instance_ && g_signal_handler_is_connected(instance_.get(), id_)) {
            g_signal_handler_disconnect(instance_.get(), id_);
        }
        id_ = 0;
        instance_.reset();
    }

private:
    GObjectPtr<GObject> instance_;
    gulong id_ = 0;
};

}  // namespace vane
