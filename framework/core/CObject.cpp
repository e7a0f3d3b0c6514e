/*
 * Tests class membership by following base links from an object's own record up to the root.
 */
#include "framework/core/CObject.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const {
    // Records match by address, not name; a null pBase matches nothing.
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
        if (p == pBase) return TRUE;
    return FALSE;
}

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

void CObject::Serialize(CArchive& /*ar*/) {}
