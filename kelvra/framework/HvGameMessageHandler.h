// IHvGameMessageHandler and HvGameMessageHandler<T>: one message id's binding to
// one object and one of its member operations.
//
// The router knows a handler by its key, the address of the bound object, so
// an object has at most one handler per message id whatever member it calls.
// Callers that unregister pass the same pointer they bound (of the same class
// T): a base part of a class can sit at another address than the whole object.
// Handlers are made on the heap and usually handed to the router as owned.
#pragma once

class HvGameMessage;

class IHvGameMessageHandler {
public:
    virtual void Invoke(HvGameMessage* message) = 0;
    virtual bool Matches(const void* key) const = 0;
    virtual ~IHvGameMessageHandler() = default;
    virtual const void* GetKey() const = 0;
};

template <class T>
class HvGameMessageHandler final : public IHvGameMessageHandler {
public:
    using Member = void (T::*)(HvGameMessage*);

    HvGameMessageHandler(T* object, Member member) : object_(object), member_(member) {}

    void Invoke(HvGameMessage* message) override { (object_->*member_)(message); }
    bool Matches(const void* key) const override { return key == GetKey(); }
    const void* GetKey() const override { return static_cast<const void*>(object_); }

private:
    T* object_;
    Member member_;
};
