#ifndef COMMON_ARRAY_H
#define COMMON_ARRAY_H

#include "common/allocator.h"
#include "common/textconsole.h"
#include "common/types.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

namespace Common {

/**
 * A growable array with the behaviour the plug-ins were written against:
 *  - every index is checked: a bad index is a fatal assertion, never a stray
 *    read (script interpreters index opcode tables with values from data);
 *  - resize() value-initialises new elements, so numbers and pointers start
 *    at zero and plain records start zeroed;
 *  - clear() releases the storage;
 *  - growth doubles the capacity, starting at 8 elements; reserve() and
 *    resize() past the capacity allocate exactly what was asked for, so a
 *    failure names the byte count of that request;
 *  - a failed allocation ends in error("Common::Array: failure to allocate
 *    <N> bytes"), never std::bad_alloc.
 * Storage moves when the array grows: pointers into it do not survive growth.
 */
template<typename T>
class Array {
public:
	typedef T value_type;
	typedef T &reference;
	typedef const T &const_reference;
	typedef T *iterator;
	typedef const T *const_iterator;
	typedef size_t size_type;

	static constexpr size_type kMinCapacity = 8;

	Array() noexcept = default;

	/** `n` value-initialised elements. */
	explicit Array(size_type n) {
		reserve(n);
		std::uninitialized_value_construct_n(_storage, n);
		_size = n;
	}

	Array(size_type n, const T &value) {
		reserve(n);
		std::uninitialized_fill_n(_storage, n, value);
		_size = n;
	}

	/** Copies of the `n` elements at `data`. */
	Array(const T *data, size_type n) {
		reserve(n);
		std::uninitialized_copy_n(data, n, _storage);
		_size = n;
	}

	Array(std::initializer_list<T> list) : Array(list.begin(), list.size()) {}

	template<std::input_iterator It>
	Array(It first, It last) {
		for (; first != last; ++first)
			emplace_back(*first);
	}

	Array(const Array &other) : Array(other._storage, other._size) {}

	Array(Array &&other) noexcept
		: _storage(std::exchange(other._storage, nullptr)),
		  _size(std::exchange(other._size, 0)),
		  _capacity(std::exchange(other._capacity, 0)) {}

	~Array() { release(); }

	Array &operator=(const Array &other) {
		if (this != &other) {
			Array copy(other);
			swap(copy);
		}
		return *this;
	}

	Array &operator=(Array &&other) noexcept {
		if (this != &other) {
			release();
			_storage = std::exchange(other._storage, nullptr);
			_size = std::exchange(other._size, 0);
			_capacity = std::exchange(other._capacity, 0);
		}
		return *this;
	}

	void swap(Array &other) noexcept {
		std::swap(_storage, other._storage);
		std::swap(_size, other._size);
		std::swap(_capacity, other._capacity);
	}

	// Access.
	size_type size() const { return _size; }
	bool empty() const { return _size == 0; }
	size_type capacity() const { return _capacity; }

	T &operator[](size_type idx) {
		assert(idx < _size);
		return _storage[idx];
	}
	const T &operator[](size_type idx) const {
		assert(idx < _size);
		return _storage[idx];
	}

	T &front() {
		assert(_size > 0);
		return _storage[0];
	}
	const T &front() const {
		assert(_size > 0);
		return _storage[0];
	}
	T &back() {
		assert(_size > 0);
		return _storage[_size - 1];
	}
	const T &back() const {
		assert(_size > 0);
		return _storage[_size - 1];
	}

	T *data() { return _storage; }
	const T *data() const { return _storage; }

	iterator begin() { return _storage; }
	iterator end() { return _storage + _size; }
	const_iterator begin() const { return _storage; }
	const_iterator end() const { return _storage + _size; }
	const_iterator cbegin() const { return _storage; }
	const_iterator cend() const { return _storage + _size; }

	// Adding elements. The arguments may refer to elements of this array.
	void push_back(const T &value) { emplace_back(value); }
	void push_back(T &&value) { emplace_back(std::move(value)); }

	template<typename... Args>
	T &emplace_back(Args &&...args) {
		if (_size < _capacity) {
			::new (static_cast<void *>(_storage + _size)) T(std::forward<Args>(args)...);
		} else {
			// Build the new element before the old storage goes away: the
			// arguments may point into it.
			size_type newCapacity = grownCapacity(_size + 1);
			T *fresh = allocate(newCapacity);
			try {
				::new (static_cast<void *>(fresh + _size)) T(std::forward<Args>(args)...);
			} catch (...) {
				freeStorage(fresh, alignof(T));
				throw;
			}
			adopt(fresh, newCapacity);
		}
		return _storage[_size++];
	}

	/** Inserts before index `pos` (`pos == size()` appends); returns the new element. */
	template<typename... Args>
	T &emplace(size_type pos, Args &&...args) {
		assert(pos <= _size);
		emplace_back(std::forward<Args>(args)...);
		std::rotate(_storage + pos, _storage + _size - 1, _storage + _size);
		return _storage[pos];
	}

	void insert_at(size_type pos, const T &value) { emplace(pos, value); }
	void insert_at(size_type pos, T &&value) { emplace(pos, std::move(value)); }

	/** Inserts copies of all elements of `other` before index `pos`. */
	void insert_at(size_type pos, const Array &other) {
		assert(pos <= _size);
		if (other.empty())
			return;
		if (&other == this) {
			Array copy(other);
			insert_at(pos, copy);
			return;
		}
		ensureCapacity(other._size);
		std::uninitialized_copy_n(other._storage, other._size, _storage + _size);
		size_type oldSize = _size;
		_size += other._size;
		std::rotate(_storage + pos, _storage + oldSize, _storage + _size);
	}

	iterator insert(const_iterator pos, const T &value) { return &emplace(indexOf(pos), value); }
	iterator insert(const_iterator pos, T &&value) { return &emplace(indexOf(pos), std::move(value)); }

	// Removing elements.

	/** Removes and returns the element at `idx`; the rest keep their order. */
	T remove_at(size_type idx) {
		assert(idx < _size);
		T removed(std::move(_storage[idx]));
		std::move(_storage + idx + 1, _storage + _size, _storage + idx);
		std::destroy_at(_storage + --_size);
		return removed;
	}

	void pop_back() {
		assert(_size > 0);
		std::destroy_at(_storage + --_size);
	}

	/** Removes the element at `pos`; returns the position of the element after it. */
	iterator erase(const_iterator pos) {
		size_type idx = indexOf(pos);
		assert(idx < _size);
		return erase(pos, pos + 1);
	}

	iterator erase(const_iterator first, const_iterator last) {
		size_type from = indexOf(first);
		size_type to = indexOf(last);
		assert(from <= to);
		T *tail = std::move(_storage + to, _storage + _size, _storage + from);
		std::destroy(tail, _storage + _size);
		_size -= to - from;
		return _storage + from;
	}

	/** Destroys every element and releases the storage (capacity 0). */
	void clear() { release(); }

	// Size and storage.

	/** Makes room for `n` elements; storage grows to exactly `n`. */
	void reserve(size_type n) {
		if (n > _capacity)
			reallocate(n);
	}

	/** New elements are value-initialised: zero for numbers, pointers and plain records. */
	void resize(size_type n) {
		if (n <= _size) {
			shrinkTo(n);
			return;
		}
		reserve(n);
		std::uninitialized_value_construct(_storage + _size, _storage + n);
		_size = n;
	}

	void resize(size_type n, const T &value) {
		if (n <= _size) {
			shrinkTo(n);
			return;
		}
		T fill(value); // `value` may live in the storage that reserve() frees
		reserve(n);
		std::uninitialized_fill(_storage + _size, _storage + n, fill);
		_size = n;
	}

	bool operator==(const Array &other) const {
		return _size == other._size && std::equal(begin(), end(), other.begin());
	}

private:
	static T *allocate(size_type n) {
		return static_cast<T *>(allocateStorage(n, sizeof(T), alignof(T)));
	}

	size_type grownCapacity(size_type needed) const {
		size_type doubled = _capacity > SIZE_MAX / 2 ? SIZE_MAX : _capacity * 2;
		return std::max({needed, doubled, kMinCapacity});
	}

	/** Room for `extra` more elements, growing by doubling. */
	void ensureCapacity(size_type extra) {
		if (extra > SIZE_MAX - _size)
			allocationFailed(SIZE_MAX);
		if (_size + extra > _capacity)
			reallocate(grownCapacity(_size + extra));
	}

	void reallocate(size_type newCapacity) {
		adopt(allocate(newCapacity), newCapacity);
	}

	/** Moves the elements into `fresh` (capacity `newCapacity`) and frees the old block. */
	void adopt(T *fresh, size_type newCapacity) {
		if (_storage) {
			std::uninitialized_move_n(_storage, _size, fresh);
			std::destroy_n(_storage, _size);
			freeStorage(_storage, alignof(T));
		}
		_storage = fresh;
		_capacity = newCapacity;
	}

	void shrinkTo(size_type n) {
		std::destroy(_storage + n, _storage + _size);
		_size = n;
	}

	void release() {
		std::destroy_n(_storage, _size);
		freeStorage(_storage, alignof(T));
		_storage = nullptr;
		_size = 0;
		_capacity = 0;
	}

	size_type indexOf(const_iterator pos) const {
		assert(pos >= cbegin() && pos <= cend());
		return static_cast<size_type>(pos - cbegin());
	}

	T *_storage = nullptr;
	size_type _size = 0;
	size_type _capacity = 0;
};

} // namespace Common

#endif
