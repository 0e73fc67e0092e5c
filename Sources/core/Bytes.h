#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

// An immutable, shared byte buffer: copying a document copies a pointer, never the audio inside it.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::string data)
        : data_(data.empty() ? nullptr : std::make_shared<const std::string>(std::move(data))) {}
    explicit Bytes(std::string_view data) : Bytes(std::string(data)) {}
    explicit Bytes(std::span<const std::uint8_t> data)
        : Bytes(std::string(reinterpret_cast<const char*>(data.data()), data.size())) {}
    explicit Bytes(const std::vector<std::uint8_t>& data) : Bytes(std::span<const std::uint8_t>(data)) {}

    std::size_t size() const noexcept { return data_ ? data_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const std::uint8_t* data() const noexcept {
        return data_ ? reinterpret_cast<const std::uint8_t*>(data_->data()) : nullptr;
    }
    std::string_view view() const noexcept { return data_ ? std::string_view(*data_) : std::string_view(); }
    std::span<const std::uint8_t> span() const noexcept { return {data(), size()}; }
    const std::string& string() const noexcept {
        static const std::string none;
        return data_ ? *data_ : none;
    }

    // Identity first: two copies of one buffer are equal without touching the bytes.
    friend bool operator==(const Bytes& a, const Bytes& b) noexcept {
        return a.data_ == b.data_ || a.view() == b.view();
    }

private:
    std::shared_ptr<const std::string> data_;
};

// A copy-on-write holder for large parts of a value (a track's notes, clips and curves). Copies share one
// immutable instance; `edit()` gives a private copy when the instance is shared.
template <class T>
class Shared {
public:
    Shared() : p_(empty()) {}
    Shared(T value) : p_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit by design

    const T& get() const noexcept { return *p_; }
    const T& operator*() const noexcept { return *p_; }
    const T* operator->() const noexcept { return p_.get(); }

    T& edit() {
        if (p_.use_count() != 1 || p_ == empty()) p_ = std::make_shared<const T>(*p_);
        return const_cast<T&>(*p_);
    }
    void set(T value) { p_ = std::make_shared<const T>(std::move(value)); }

    friend bool operator==(const Shared& a, const Shared& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }

private:
    static const std::shared_ptr<const T>& empty() {
        static const std::shared_ptr<const T> none = std::make_shared<const T>();
        return none;
    }
    std::shared_ptr<const T> p_;
};

}  // namespace quillmar
