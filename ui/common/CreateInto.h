// How the application object creates a form: the form's global reference already holds the new
// object while it is being constructed, so that code run by its constructor (the creation
// handler) finds the form through that reference.
#pragma once

#include <new>

namespace ui {

// Allocates a T, stores its address into `reference`, then constructs it there and returns it.
// When the constructor throws, `reference` is null again, the storage is freed and the exception
// goes on. Destroy the object with DestroyCreated<T>. Example: CreateInto(Form1) with a TForm1
// whose constructor reads Form1 sees its own address.
template <class T>
T* CreateInto(T*& reference) {
    void* storage = ::operator new(sizeof(T));
    reference = static_cast<T*>(storage);
    try {
        new (storage) T();
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        throw;
    }
    return reference;
}

// Destroys and frees what CreateInto<T> made, given as a pointer to one of T's bases.
template <class T, class Base>
void DestroyCreated(Base* object) {
    T* created = static_cast<T*>(object);
    created->~T();
    ::operator delete(created);
}

}  // namespace ui
