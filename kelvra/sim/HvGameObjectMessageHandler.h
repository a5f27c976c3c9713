// IHvGameObjectMessageHandler and HvGameObjectMessageHandler<T>: the handler
// record that binds one game object and one of its member operations to a
// (message id, object id) pair of the game-object manager's routing tables.
#pragma once

class HvGameMessage;

class IHvGameObjectMessageHandler {
public:
    virtual void Invoke(HvGameMessage* message) = 0;
    virtual ~IHvGameObjectMessageHandler() = default;
};

template <class T>
class HvGameObjectMessageHandler final : public IHvGameObjectMessageHandler {
public:
    using Member = void (T::*)(HvGameMessage*);

    HvGameObjectMessageHandler(T* object, Member member) : object_(object), member_(member) {}

    void Invoke(HvGameMessage* message) override { (object_->*member_)(message); }

private:
    T* object_;
    Member member_;
};
