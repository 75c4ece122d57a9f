#ifndef COMMON_FUNC_H
#define COMMON_FUNC_H

#include "common/textconsole.h"

#include <utility>

// Callable objects with a fixed signature, stored and deleted through their
// base class: opcode tables hold Functor1Mem<Script *, short, Opcodes>
// entries, sound chips take Functor0<void> timer callbacks.
//
// Template parameters follow the order the plug-ins use: argument types
// first, then the result, then the object type. Calling an invalid functor
// (a null object or member pointer) is a fatal assertion.

namespace Common {

template<typename Res>
struct Functor0 {
	virtual ~Functor0() {}
	virtual bool isValid() const = 0;
	virtual Res operator()() const = 0;
};

template<typename Res, typename T>
class Functor0Mem : public Functor0<Res> {
public:
	typedef Res (T::*FuncType)();

	Functor0Mem(T *t, const FuncType &func) : _t(t), _func(func) {}

	bool isValid() const override { return _func != nullptr && _t != nullptr; }
	Res operator()() const override {
		assert(isValid());
		return (_t->*_func)();
	}

private:
	T *_t;
	const FuncType _func;
};

/** A Functor0 over a plain function. */
template<typename Res>
class Functor0Fun : public Functor0<Res> {
public:
	typedef Res (*FuncType)();

	explicit Functor0Fun(FuncType func) : _func(func) {}

	bool isValid() const override { return _func != nullptr; }
	Res operator()() const override {
		assert(isValid());
		return _func();
	}

private:
	const FuncType _func;
};

template<typename Arg, typename Res>
struct Functor1 {
	typedef Arg ArgumentType;
	typedef Res ResultType;

	virtual ~Functor1() {}
	virtual bool isValid() const = 0;
	virtual Res operator()(Arg) const = 0;
};

template<typename Arg, typename Res, typename T>
class Functor1Mem : public Functor1<Arg, Res> {
public:
	typedef Res (T::*FuncType)(Arg);

	Functor1Mem(T *t, const FuncType &func) : _t(t), _func(func) {}

	bool isValid() const override { return _func != nullptr && _t != nullptr; }
	Res operator()(Arg v1) const override {
		assert(isValid());
		return (_t->*_func)(std::forward<Arg>(v1));
	}

private:
	T *_t;
	const FuncType _func;
};

/** A Functor1 over a plain function. */
template<typename Arg, typename Res>
class Functor1Fun : public Functor1<Arg, Res> {
public:
	typedef Res (*FuncType)(Arg);

	explicit Functor1Fun(FuncType func) : _func(func) {}

	bool isValid() const override { return _func != nullptr; }
	Res operator()(Arg v1) const override {
		assert(isValid());
		return _func(std::forward<Arg>(v1));
	}

private:
	const FuncType _func;
};

template<typename Arg1, typename Arg2, typename Res>
struct Functor2 {
	typedef Arg1 FirstArgumentType;
	typedef Arg2 SecondArgumentType;
	typedef Res ResultType;

	virtual ~Functor2() {}
	virtual bool isValid() const = 0;
	virtual Res operator()(Arg1, Arg2) const = 0;
};

template<typename Arg1, typename Arg2, typename Res, typename T>
class Functor2Mem : public Functor2<Arg1, Arg2, Res> {
public:
	typedef Res (T::*FuncType)(Arg1, Arg2);

	Functor2Mem(T *t, const FuncType &func) : _t(t), _func(func) {}

	bool isValid() const override { return _func != nullptr && _t != nullptr; }
	Res operator()(Arg1 v1, Arg2 v2) const override {
		assert(isValid());
		return (_t->*_func)(std::forward<Arg1>(v1), std::forward<Arg2>(v2));
	}

private:
	T *_t;
	const FuncType _func;
};

/** A Functor2 over a plain function. */
template<typename Arg1, typename Arg2, typename Res>
class Functor2Fun : public Functor2<Arg1, Arg2, Res> {
public:
	typedef Res (*FuncType)(Arg1, Arg2);

	explicit Functor2Fun(FuncType func) : _func(func) {}

	bool isValid() const override { return _func != nullptr; }
	Res operator()(Arg1 v1, Arg2 v2) const override {
		assert(isValid());
		return _func(std::forward<Arg1>(v1), std::forward<Arg2>(v2));
	}

private:
	const FuncType _func;
};

} // namespace Common

#endif
