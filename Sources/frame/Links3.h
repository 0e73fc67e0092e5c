#pragma once

#include <QObject>

#include <initializer_list>
#include <type_traits>
#include <vector>

namespace quillmar::frame {

// The connections a view model holds to the objects it follows: dropped together when it follows
// something else, and cut when the holder goes, so no signal reaches a half-destroyed model.
class Links3 {
public:
    Links3() = default;
    Links3(const Links3&) = delete;
    Links3& operator=(const Links3&) = delete;
    ~Links3() { clear(); }

    void clear() {
        for (auto& link : links_) QObject::disconnect(link);
        links_.clear();
    }

    void add(QMetaObject::Connection link) { links_.push_back(std::move(link)); }

    // Runs `slot` on `receiver` whenever any of the signals `which` of `sender` is sent.
    // Signals of a base class count as the sender's own.
    template <class Sender, class Receiver, class Slot>
    void follow(const Sender* sender, std::type_identity_t<std::initializer_list<void (Sender::*)()>> which,
                const Receiver* receiver, Slot slot) {
        for (auto signal : which) add(QObject::connect(sender, signal, receiver, slot));
    }

private:
    std::vector<QMetaObject::Connection> links_;
};

}  // namespace quillmar::frame
