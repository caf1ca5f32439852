// type_info and the two failures of typeid and dynamic_cast, with vcruntime140.dll's layout: a
// vftable, then the cached readable name and the decorated name.
#pragma once

#include <vcruntime_exception.h>

#pragma pack(push, _CRT_PACKING)

extern "C" {
struct __type_info_node;
// Head of the list under which the runtime keeps the readable names it allocates; name() passes it
// on each call.
extern __type_info_node __type_info_root_node;

struct __std_type_info_data {
    const char* _UndecoratedName;
    // Declared with one element, but the characters run on past the struct up to their NUL. sizeof
    // therefore does not cover the name, and a member-wise copy would cut it off, which is why
    // copying is deleted.
    const char _DecoratedName[1];
    __std_type_info_data() = delete;
    __std_type_info_data(const __std_type_info_data&) = delete;
    __std_type_info_data& operator=(const __std_type_info_data&) = delete;
};

_VCRTIMP int __cdecl __std_type_info_compare(const __std_type_info_data* left,
                                             const __std_type_info_data* right);
_VCRTIMP size_t __cdecl __std_type_info_hash(const __std_type_info_data* data);
_VCRTIMP const char* __cdecl __std_type_info_name(__std_type_info_data* data,
                                                  __type_info_node* root);
}

extern "C++" {

class type_info {
  public:
    type_info(const type_info&) = delete;
    type_info& operator=(const type_info&) = delete;

    size_t hash_code() const noexcept { return __std_type_info_hash(&_Data); }
    // Compares decorated names rather than only addresses, so two descriptors of one type in
    // different DLLs are still equal.
    bool operator==(const type_info& other) const noexcept {
        return __std_type_info_compare(&_Data, &other._Data) == 0;
    }
    // A strict order: for equal types the comparison gives 0, so neither is before the other.
    bool before(const type_info& other) const noexcept {
        return __std_type_info_compare(&_Data, &other._Data) < 0;
    }
    const char* name() const noexcept {
        return __std_type_info_name(&_Data, &__type_info_root_node);
    }
    const char* raw_name() const noexcept { return _Data._DecoratedName; }

    virtual ~type_info() noexcept;

  private:
    // Mutable because name() is const, yet the runtime fills in _UndecoratedName on the first call
    // and returns that cached text later.
    mutable __std_type_info_data _Data;
};

namespace std {

using ::type_info;

class bad_cast : public exception {
  public:
    bad_cast() noexcept : exception("bad cast", 1) {}
    // The message pointer is stored, not copied, so the text must outlive the exception and its
    // copies, as a string literal does.
    static bad_cast __construct_from_string_literal(const char* const message) noexcept {
        return bad_cast(message, 1);
    }

  private:
    bad_cast(const char* const message, int) noexcept : exception(message, 1) {}
};

class bad_typeid : public exception {
  public:
    bad_typeid() noexcept : exception("bad typeid", 1) {}
    static bad_typeid __construct_from_string_literal(const char* const message) noexcept {
        return bad_typeid(message, 1);
    }

  private:
    // Lets the derived class reach the private constructor below, which hands its literal on to
    // exception uncopied.
    friend class __non_rtti_object;
    bad_typeid(const char* const message, int) noexcept : exception(message, 1) {}
};

class __non_rtti_object : public bad_typeid {
  public:
    static __non_rtti_object __construct_from_string_literal(const char* const message) noexcept {
        return __non_rtti_object(message, 1);
    }

  private:
    __non_rtti_object(const char* const message, int) noexcept : bad_typeid(message, 1) {}
};

}  // namespace std
}  // extern "C++"

#pragma pack(pop)
