#ifndef COMMON_LIST_H
#define COMMON_LIST_H

#include "common/allocator.h"
#include "common/textconsole.h"

#include <initializer_list>
#include <list>
#include <utility>

namespace Common {

/**
 * A doubly linked list in insertion order. Iterators and element addresses
 * stay valid until their own element is erased. Taking front()/back() or
 * popping from an empty list is a fatal assertion.
 */
template<typename T>
class List {
	typedef std::list<T, FatalAllocator<T>> Storage;

public:
	typedef T value_type;
	typedef typename Storage::iterator iterator;
	typedef typename Storage::const_iterator const_iterator;
	typedef typename Storage::reverse_iterator reverse_iterator;
	typedef typename Storage::const_reverse_iterator const_reverse_iterator;
	typedef size_t size_type;

	List() = default;
	List(std::initializer_list<T> list) : _list(list) {}

	void push_back(const T &value) { _list.push_back(value); }
	void push_back(T &&value) { _list.push_back(std::move(value)); }
	void push_front(const T &value) { _list.push_front(value); }
	void push_front(T &&value) { _list.push_front(std::move(value)); }

	template<typename... Args>
	T &emplace_back(Args &&...args) { return _list.emplace_back(std::forward<Args>(args)...); }
	template<typename... Args>
	T &emplace_front(Args &&...args) { return _list.emplace_front(std::forward<Args>(args)...); }

	/** Appends copies of all elements of `other`. */
	void push_back(const List &other) { _list.insert(_list.end(), other._list.begin(), other._list.end()); }

	void pop_front() {
		assert(!_list.empty());
		_list.pop_front();
	}
	void pop_back() {
		assert(!_list.empty());
		_list.pop_back();
	}

	T &front() {
		assert(!_list.empty());
		return _list.front();
	}
	const T &front() const {
		assert(!_list.empty());
		return _list.front();
	}
	T &back() {
		assert(!_list.empty());
		return _list.back();
	}
	const T &back() const {
		assert(!_list.empty());
		return _list.back();
	}

	/** Inserts before `pos`; returns the new element's position. */
	iterator insert(const_iterator pos, const T &value) { return _list.insert(pos, value); }
	iterator insert(const_iterator pos, T &&value) { return _list.insert(pos, std::move(value)); }

	/** Removes the element at `pos`; returns the position after it. */
	iterator erase(const_iterator pos) {
		assert(pos != _list.cend());
		return _list.erase(pos);
	}
	iterator erase(const_iterator first, const_iterator last) { return _list.erase(first, last); }

	/** Removes every element equal to `value`. */
	void remove(const T &value) { _list.remove(value); }

	void clear() { _list.clear(); }
	bool empty() const { return _list.empty(); }
	size_type size() const { return _list.size(); }

	iterator begin() { return _list.begin(); }
	iterator end() { return _list.end(); }
	const_iterator begin() const { return _list.begin(); }
	const_iterator end() const { return _list.end(); }
	reverse_iterator rbegin() { return _list.rbegin(); }
	reverse_iterator rend() { return _list.rend(); }
	const_reverse_iterator rbegin() const { return _list.rbegin(); }
	const_reverse_iterator rend() const { return _list.rend(); }

	bool operator==(const List &other) const { return _list == other._list; }

private:
	Storage _list;
};

} // namespace Common

#endif
