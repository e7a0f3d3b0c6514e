/*
 * Defines the runtime type information for the abstract chat document.
 */
#include "ui/CChatDocument.h"

IMPLEMENT_DYNAMIC(CChatDocument, CDocument)
