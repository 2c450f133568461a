/*
 * Keeps the variable pointer and text it is given; the update hooks do nothing until a derived
 * view overrides them.
 */
#include "IEVariableHandler.h"

IEVariableHandler::~IEVariableHandler()
{}

void IEVariableHandler::SetVariable(void* variable, const char* text)
{
	fVariable = variable;
	fVariableText = text;
}

bool IEVariableHandler::IsModified() const
{
	return false;
}

void IEVariableHandler::UpdateView()
{}

void IEVariableHandler::UpdateVariable()
{}
