# Copies the built templates (FROM) into a sample folder's ZOSTAVY (TO), when there are any.
if(IS_DIRECTORY "${FROM}")
  file(GLOB templates "${FROM}/*")
  if(templates)
    file(COPY ${templates} DESTINATION "${TO}")
  endif()
endif()
