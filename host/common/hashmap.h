#ifndef COMMON_HASHMAP_H
#define COMMON_HASHMAP_H

#include "common/allocator.h"
#include "common/hash.h"
#include "common/textconsole.h"

#include <cstdint>
#include <unordered_set>
#include <utility>

namespace Common {

/** Pointers hash by address (keys of type `const char*` hash by content instead, see hash-str.h). */
template<typename T>
struct Hash<T *> {
	uint operator()(T *ptr) const {
		uint64 addr = (uint64)(uintptr_t)ptr;
		return (uint)(addr ^ (addr >> 32));
	}
};

/**
 * An unordered map. Iteration visits elements in the map's own order, which
 * is unspecified; each element has the members `_key` and `_value`:
 *
 *     for (auto &node : map)
 *         use(node._key, node._value);
 *
 * A key that compares equal to one already present (for instance under
 * IgnoreCase_EqualTo) does not replace it: the first spelling stays, and only
 * the value changes. Values keep their address until their element is erased.
 */
template<typename Key, typename Val, typename HashFunc = Hash<Key>, typename EqualFunc = EqualTo<Key>>
class HashMap {
public:
	struct Node {
		const Key _key;
		// Iteration hands out const elements (the key must not change while
		// the element is stored); the value stays writable.
		mutable Val _value;

		template<typename K, typename... Args>
		explicit Node(K &&key, Args &&...args)
			: _key(std::forward<K>(key)), _value(std::forward<Args>(args)...) {}
	};

private:
	// Lookups by key without building a Node (transparent hashing).
	struct NodeHash {
		typedef void is_transparent;
		size_t operator()(const Node &node) const { return HashFunc()(node._key); }
		size_t operator()(const Key &key) const { return HashFunc()(key); }
	};
	struct NodeEqual {
		typedef void is_transparent;
		bool operator()(const Node &a, const Node &b) const { return EqualFunc()(a._key, b._key); }
		bool operator()(const Key &a, const Node &b) const { return EqualFunc()(a, b._key); }
		bool operator()(const Node &a, const Key &b) const { return EqualFunc()(a._key, b); }
	};
	typedef std::unordered_set<Node, NodeHash, NodeEqual, FatalAllocator<Node>> Storage;

public:
	typedef Key key_type;
	typedef Val mapped_type;
	typedef typename Storage::iterator iterator;
	typedef typename Storage::const_iterator const_iterator;
	typedef size_t size_type;

	/** The value for `key`, inserting a value-initialised one when missing. */
	Val &operator[](const Key &key) {
		iterator it = _nodes.find(key);
		if (it == _nodes.end())
			it = _nodes.emplace(key).first;
		return it->_value;
	}

	/** The value for `key`, which must be present. */
	const Val &operator[](const Key &key) const { return getVal(key); }

	/** Stores `value` under `key`; an equal key already present keeps its spelling. */
	void setVal(const Key &key, const Val &value) {
		iterator it = _nodes.find(key);
		if (it == _nodes.end())
			_nodes.emplace(key, value);
		else
			it->_value = value;
	}

	/** The value for `key`; a missing key is fatal. */
	Val &getVal(const Key &key) {
		return lookup(key)._value;
	}
	const Val &getVal(const Key &key) const {
		return lookup(key)._value;
	}

	/** The value for `key`, or `defaultVal` when missing. */
	const Val &getVal(const Key &key, const Val &defaultVal) const {
		const_iterator it = _nodes.find(key);
		return it == _nodes.end() ? defaultVal : it->_value;
	}

	/** The value for `key`, or a value-initialised Val when missing. */
	Val getValOrDefault(const Key &key) const {
		const_iterator it = _nodes.find(key);
		return it == _nodes.end() ? Val() : it->_value;
	}

	Val getValOrDefault(const Key &key, const Val &defaultVal) const {
		return getVal(key, defaultVal);
	}

	/** Copies the value for `key` into `out` when present; `out` is untouched otherwise. */
	bool tryGetVal(const Key &key, Val &out) const {
		const_iterator it = _nodes.find(key);
		if (it == _nodes.end())
			return false;
		out = it->_value;
		return true;
	}

	bool contains(const Key &key) const { return _nodes.find(key) != _nodes.end(); }

	iterator find(const Key &key) { return _nodes.find(key); }
	const_iterator find(const Key &key) const { return _nodes.find(key); }

	/** Removes `key` when present. */
	void erase(const Key &key) {
		iterator it = _nodes.find(key);
		if (it != _nodes.end())
			_nodes.erase(it);
	}

	/** Removes the element at `pos`; returns the position of the next element. */
	iterator erase(const_iterator pos) {
		assert(pos != _nodes.end());
		return _nodes.erase(pos);
	}

	void clear() { _nodes.clear(); }
	size_type size() const { return _nodes.size(); }
	bool empty() const { return _nodes.empty(); }

	iterator begin() { return _nodes.begin(); }
	iterator end() { return _nodes.end(); }
	const_iterator begin() const { return _nodes.begin(); }
	const_iterator end() const { return _nodes.end(); }

private:
	const Node &lookup(const Key &key) const {
		const_iterator it = _nodes.find(key);
		if (it == _nodes.end())
			error("Common::HashMap: getVal() for a key that is not in the map");
		return *it;
	}

	Storage _nodes;
};

} // namespace Common

#endif
