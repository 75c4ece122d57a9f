#ifndef COMMON_PTR_H
#define COMMON_PTR_H

#include "common/types.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace Common {

/**
 * A reference-counted pointer (std::shared_ptr underneath). The object goes
 * when the last SharedPtr to it does, through `delete` or the deleter given
 * at construction.
 */
template<typename T>
class SharedPtr {
	template<typename U>
	friend class SharedPtr;

public:
	typedef T ValueType;

	SharedPtr() noexcept = default;
	SharedPtr(std::nullptr_t) noexcept {}
	template<typename U>
	explicit SharedPtr(U *ptr) : _ptr(ptr) {}
	template<typename U, typename Deleter>
	SharedPtr(U *ptr, Deleter deleter) : _ptr(ptr, std::move(deleter)) {}
	template<typename U>
	SharedPtr(const SharedPtr<U> &other) noexcept : _ptr(other._ptr) {}
	template<typename U>
	SharedPtr(SharedPtr<U> &&other) noexcept : _ptr(std::move(other._ptr)) {}
	explicit SharedPtr(std::shared_ptr<T> ptr) noexcept : _ptr(std::move(ptr)) {}

	T *get() const noexcept { return _ptr.get(); }
	T &operator*() const noexcept { return *_ptr; }
	T *operator->() const noexcept { return _ptr.get(); }
	explicit operator bool() const noexcept { return (bool)_ptr; }

	void reset() noexcept { _ptr.reset(); }
	template<typename U>
	void reset(U *ptr) { _ptr.reset(ptr); }
	template<typename U, typename Deleter>
	void reset(U *ptr, Deleter deleter) { _ptr.reset(ptr, std::move(deleter)); }

	/** Number of SharedPtrs owning the object (0 when empty). */
	long refCount() const noexcept { return _ptr.use_count(); }
	bool unique() const noexcept { return _ptr.use_count() == 1; }

	/** The same object seen as a U, sharing ownership; empty when it is no U. */
	template<typename U>
	SharedPtr<U> dynamicCast() const noexcept { return SharedPtr<U>(std::dynamic_pointer_cast<U>(_ptr)); }
	template<typename U>
	SharedPtr<U> staticCast() const noexcept { return SharedPtr<U>(std::static_pointer_cast<U>(_ptr)); }

	const std::shared_ptr<T> &toStd() const noexcept { return _ptr; }

	template<typename U>
	bool operator==(const SharedPtr<U> &other) const noexcept { return get() == other.get(); }
	bool operator==(std::nullptr_t) const noexcept { return !_ptr; }

private:
	std::shared_ptr<T> _ptr;
};

/** Builds the object and its counter in one allocation. */
template<typename T, typename... Args>
SharedPtr<T> makeShared(Args &&...args) {
	return SharedPtr<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

/** Sole owner of an object, deleted when the ScopedPtr goes (std::unique_ptr underneath). */
template<typename T, typename Deleter = std::default_delete<T>>
class ScopedPtr {
public:
	typedef T ValueType;

	ScopedPtr() noexcept = default;
	ScopedPtr(std::nullptr_t) noexcept {}
	explicit ScopedPtr(T *ptr) noexcept : _ptr(ptr) {}
	template<typename U>
	ScopedPtr(ScopedPtr<U> &&other) noexcept : _ptr(other.release()) {}
	ScopedPtr(ScopedPtr &&) noexcept = default;
	ScopedPtr &operator=(ScopedPtr &&) noexcept = default;

	T *get() const noexcept { return _ptr.get(); }
	T &operator*() const noexcept { return *_ptr; }
	T *operator->() const noexcept { return _ptr.get(); }
	explicit operator bool() const noexcept { return (bool)_ptr; }

	/** Deletes the current object and takes `ptr`. */
	void reset(T *ptr = nullptr) noexcept { _ptr.reset(ptr); }
	/** Gives up ownership without deleting. */
	T *release() noexcept { return _ptr.release(); }

	ScopedPtr &operator=(T *ptr) noexcept {
		reset(ptr);
		return *this;
	}

private:
	std::unique_ptr<T, Deleter> _ptr;
};

/**
 * A pointer that deletes its object only when told to at construction
 * (streams handed over with DisposeAfterUse::YES or ::NO).
 */
template<typename T>
class DisposablePtr {
public:
	DisposablePtr(T *ptr, DisposeAfterUse::Flag dispose) noexcept : _ptr(ptr), _dispose(dispose) {}
	DisposablePtr(const DisposablePtr &) = delete;
	DisposablePtr &operator=(const DisposablePtr &) = delete;
	~DisposablePtr() {
		if (_dispose == DisposeAfterUse::YES)
			delete _ptr;
	}

	T *get() const noexcept { return _ptr; }
	T &operator*() const noexcept { return *_ptr; }
	T *operator->() const noexcept { return _ptr; }
	explicit operator bool() const noexcept { return _ptr != nullptr; }
	DisposeAfterUse::Flag getDispose() const noexcept { return _dispose; }

	/** Disposes of the current object as agreed and takes `ptr` on the new terms. */
	void reset(T *ptr, DisposeAfterUse::Flag dispose) {
		if (_ptr != ptr && _dispose == DisposeAfterUse::YES)
			delete _ptr;
		_ptr = ptr;
		_dispose = dispose;
	}

	/** Gives up the object without deleting it. */
	T *release() noexcept {
		T *ptr = _ptr;
		_ptr = nullptr;
		return ptr;
	}

private:
	T *_ptr;
	DisposeAfterUse::Flag _dispose;
};

} // namespace Common

#endif
