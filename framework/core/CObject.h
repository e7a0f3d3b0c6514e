/*
 * Gives each participating class a static record linked to its base's record, so code can test an
 * object's class or create one from a record. A class puts a DECLARE macro in its body and the
 * matching IMPLEMENT macro in one source file; the virtual GetRuntimeClass then leads from an
 * object to its record.
 */
#pragma once
#include "framework/core/Types.h"

class CObject;
class CArchive;

// Run-time class record: name, base, and a factory for classes the framework creates by record.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();

    // Null when the record has no factory, as with IMPLEMENT_DYNAMIC.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* pBase) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    virtual void Serialize(CArchive& ar);

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// RUNTIME_CLASS(CObject) becomes &CObject::classCObject.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Members that follow this in the class are public until another access specifier.
#define DECLARE_DYNAMIC(class_name)               \
public:                                           \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

// Takes only the base record's address, so initialization order across source files does not
// matter.
#define IMPLEMENT_RUNTIMECLASS_(class_name, base_name, pfn)                                           \
    const CRuntimeClass class_name::class##class_name = {#class_name, RUNTIME_CLASS(base_name), pfn}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const {                                        \
        return RUNTIME_CLASS(class_name);                                                             \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_name) IMPLEMENT_RUNTIMECLASS_(class_name, base_name, nullptr)

// The class needs a default constructor and no pure virtuals; the caller owns the object.
#define IMPLEMENT_DYNCREATE(class_name, base_name)                      \
    CObject* class_name::CreateObject() {                               \
        return new class_name; /* NOLINT(bugprone-macro-parentheses) */ \
    }                                                                   \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_name, &class_name::CreateObject)
