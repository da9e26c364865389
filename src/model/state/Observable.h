#pragma once
// The one rule every observable object follows: a setter stores every value
// it is given but tells observers only when the value really changed
// (equality for values, identity for node pointers, "always changed" for
// types without equality). Built once here and used by AppState (and any
// other main-thread state object) instead of hand-written setters.
//
//   StateValue<Phase> phase{this, "phase", Phase::Start};
//   phase();            // read
//   phase.set(v);       // store; emits changed(&phase) only when v differs
//
// Threads: main thread only, like the objects that own these values.
#include <QObject>
#include <concepts>
#include <utility>

namespace korvane {

class StateValueBase;

// The owner of observable values: one signal names the value that changed.
class StateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyChanged(const StateValueBase* which) { Q_EMIT changed(which); }
Q_SIGNALS:
    void changed(const korvane::StateValueBase* which);
};

class StateValueBase {
public:
    const char* name() const { return m_name; }

protected:
    StateValueBase(StateNotifier* owner, const char* name) : m_owner(owner), m_name(name) {}
    void notify() const { m_owner->notifyChanged(this); }
    StateNotifier* owner() const { return m_owner; }

private:
    StateNotifier* m_owner;
    const char* m_name;
};

template <typename T>
bool sameStateValue(const T& a, const T& b)
{
    if constexpr (std::equality_comparable<T>)
        return a == b;
    else
        return false;  // no equality: every assignment counts as a change
}

template <typename T>
class StateValue : public StateValueBase {
public:
    // Runs on every assignment, also of an equal value (persisting setters).
    using SideEffect = void (*)(StateNotifier& owner, const T& value);

    StateValue(StateNotifier* owner, const char* name, T initial = T(), SideEffect effect = nullptr)
        : StateValueBase(owner, name), m_value(std::move(initial)), m_effect(effect)
    {
    }
    StateValue(const StateValue&) = delete;
    StateValue& operator=(const StateValue&) = delete;

    const T& operator()() const { return m_value; }
    const T& get() const { return m_value; }

    // Returns whether observers were told.
    bool set(T value)
    {
        const bool changed = !sameStateValue(m_value, value);
        m_value = std::move(value);
        if (m_effect)
            m_effect(*owner(), m_value);
        if (changed)
            notify();
        return changed;
    }

    // Gives the value its start-up figure: no side effect, no notice (the
    // owner is still being made, nobody observes it yet).
    void init(T value) { m_value = std::move(value); }

    // Changes the value in place and tells observers once (for lists and
    // sets where building a full copy per change would be wasteful).
    template <typename F>
    void update(F&& change)
    {
        change(m_value);
        if (m_effect)
            m_effect(*owner(), m_value);
        notify();
    }

private:
    T m_value;
    SideEffect m_effect;
};

}  // namespace korvane
