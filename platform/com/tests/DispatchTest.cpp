#include "com/Dispatch.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using com::DispArg;
const com::DispatchMember kTable[] = {
    {1, "Two", 2, {DispArg::InBstr, DispArg::OutLong}},
    {2, "None", 0, {}},
};

TEST(Dispatch, PrepareChecksTheCallAgainstItsMember)
{
    BSTR in = SysAllocString(u"x");
    LONG out = 0;
    VARIANT args[2]; // last argument first
    args[0].vt = VT_I4 | VT_BYREF, args[0].plVal = &out;
    args[1].vt = VT_BSTR, args[1].bstrVal = in;
    DISPID named = 0;
    struct Row {
        const char* what;
        DISPID id;
        WORD flags;
        UINT count, namedCount;
        VARTYPE first, second; // kinds of args[1], args[0]
        HRESULT expected;
        UINT argErr; // 99: untouched
    } rows[] = {
        {"fits", 1, DISPATCH_METHOD, 2, 0, VT_BSTR, VT_I4 | VT_BYREF, S_OK, 99},
        {"a property get that is also a method", 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, 2, 0, VT_BSTR,
         VT_I4 | VT_BYREF, S_OK, 99},
        {"only a property get", 1, DISPATCH_PROPERTYGET, 2, 0, VT_BSTR, VT_I4 | VT_BYREF, DISP_E_MEMBERNOTFOUND, 99},
        {"unknown id", 7, DISPATCH_METHOD, 2, 0, VT_BSTR, VT_I4 | VT_BYREF, DISP_E_MEMBERNOTFOUND, 99},
        {"too few", 1, DISPATCH_METHOD, 1, 0, VT_BSTR, VT_I4 | VT_BYREF, DISP_E_BADPARAMCOUNT, 99},
        {"named", 1, DISPATCH_METHOD, 2, 1, VT_BSTR, VT_I4 | VT_BYREF, DISP_E_NONAMEDARGS, 99},
        {"integer for a text", 1, DISPATCH_METHOD, 2, 0, VT_I4, VT_I4 | VT_BYREF, DISP_E_TYPEMISMATCH, 1},
        {"integer by value for an output", 1, DISPATCH_METHOD, 2, 0, VT_BSTR, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"text reference for an integer output", 1, DISPATCH_METHOD, 2, 0, VT_BSTR, VT_BSTR | VT_BYREF,
         DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& r : rows) {
        args[1].vt = r.first;
        args[0].vt = r.second;
        if (r.second == (VT_BSTR | VT_BYREF)) args[0].pbstrVal = &in;
        else args[0].plVal = &out;
        DISPPARAMS p{args, &named, r.count, r.namedCount};
        const com::DispatchMember* m = nullptr;
        com::DispatchArgs a;
        UINT argErr = 99;
        EXPECT_EQ(com::PrepareDispatch(kTable, std::size(kTable), r.id, IID_NULL, r.flags, &p, nullptr, &argErr, &m, &a),
                  r.expected)
            << r.what;
        EXPECT_EQ(argErr, r.argErr) << r.what;
        if (r.expected == S_OK) {
            ASSERT_EQ(m, &kTable[0]);
            EXPECT_EQ(a.In(0), in); // declaration order, not rgvarg order
            EXPECT_EQ(a.OutLong(1), &out);
        }
    }
    // An interface id other than IID_NULL, and a member without arguments called with none.
    DISPPARAMS none{};
    const com::DispatchMember* m = nullptr;
    com::DispatchArgs a;
    EXPECT_EQ(com::PrepareDispatch(kTable, 2, 2, IID_IUnknown, DISPATCH_METHOD, &none, nullptr, nullptr, &m, &a),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(com::PrepareDispatch(kTable, 2, 2, IID_NULL, DISPATCH_METHOD, nullptr, nullptr, nullptr, &m, &a), S_OK);
    SysFreeString(in);
}

TEST(Dispatch, NamesResultsAndVariants)
{
    char16_t two[] = u"tWO", arg[] = u"value", nope[] = u"Twos";
    LPOLESTR names[] = {two, arg};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(com::DispatchIdsOfNames(kTable, 2, IID_NULL, names, 1, ids), S_OK);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(com::DispatchIdsOfNames(kTable, 2, IID_NULL, names, 2, ids), DISP_E_UNKNOWNNAME); // no argument names
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    names[0] = nope;
    EXPECT_EQ(com::DispatchIdsOfNames(kTable, 2, IID_NULL, names, 1, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);

    EXCEPINFO ex;
    EXPECT_EQ(com::DispatchResult(S_FALSE, &ex), S_FALSE);
    EXPECT_EQ(com::DispatchResult(E_FAIL, &ex), DISP_E_EXCEPTION);
    EXPECT_EQ(ex.scode, E_FAIL);
    EXPECT_EQ(com::DispatchResult(E_FAIL, nullptr), DISP_E_EXCEPTION);

    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"owned"); // freed by the clear (the sanitizers would see a leak)
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(v.byref, nullptr);
}

} // namespace
