# The manual page, the user's guide and, for the package, the copyright file and
# the changelog: ostrelo.1.gz under man1, the rest under /usr/share/doc/ostrelo.
include(GNUInstallDirs)
set(OSTREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ostrelo)
set(OSTREL_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${OSTREL_DOC_BUILD_DIR})

# gzip -9n: no file name or time stamp inside, so every build gives the same bytes.
function(ostrel_gzip input output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${input} > ${output} DEPENDS ${input}
                     COMMENT "Compressing ${output}")
endfunction()

# The user's guide is the README's sections for users, for the person who installed
# the program: from "## Where it runs" up to the first section for developers
# ("## Accuracy"), without "## Installing", which builds the package; an opening of
# its own (doc/user-guide-intro.md) comes first, so that the two never part.
set(readme ${PROJECT_SOURCE_DIR}/README.md)
set(intro ${PROJECT_SOURCE_DIR}/doc/user-guide-intro.md)
set(reference ${PROJECT_SOURCE_DIR}/docs/REFERENCE.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme} ${intro} ${reference})
file(READ ${readme} readme_text)
function(ostrel_readme_section_start heading out)
  string(FIND "${readme_text}" "\n## ${heading}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "README.md has no '## ${heading}' section, which the user's guide is cut at")
  endif()
  set(${out} ${at} PARENT_SCOPE)
endfunction()
ostrel_readme_section_start("Where it runs" users_start)
ostrel_readme_section_start("Installing" installing_start)
ostrel_readme_section_start("Help" help_start)
ostrel_readme_section_start("Accuracy" developers_start)
math(EXPR before_installing "${installing_start} - ${users_start}")
math(EXPR after_installing "${developers_start} - ${help_start}")
string(SUBSTRING "${readme_text}" ${users_start} ${before_installing} users_text)
string(SUBSTRING "${readme_text}" ${help_start} ${after_installing} help_text)
file(READ ${intro} intro_text)
# The parts a user looks up rather than reads through follow it, from docs/REFERENCE.md.
file(READ ${reference} reference_text)
set(guide_text "${intro_text}${users_text}${help_text}\n${reference_text}")
# docs/REFERENCE.md is part of the guide: its links lead within it.
string(REPLACE "](docs/REFERENCE.md#" "](#" guide_text "${guide_text}")
string(REPLACE "](docs/REFERENCE.md)" "](#ostrel-in-detail)" guide_text "${guide_text}")
# A table cell's "|" inside code is written "\|"; Qt's Markdown would show the
# backslash, so the pipe is set outside the code there.
string(REPLACE "\\|" "`\\|`" guide_text "${guide_text}")
file(WRITE ${OSTREL_DOC_BUILD_DIR}/user-guide.md "${guide_text}")

configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${OSTREL_DOC_BUILD_DIR}/changelog @ONLY)
ostrel_gzip(${PROJECT_SOURCE_DIR}/doc/ostrelo.1 ${OSTREL_DOC_BUILD_DIR}/ostrelo.1.gz)
ostrel_gzip(${OSTREL_DOC_BUILD_DIR}/changelog ${OSTREL_DOC_BUILD_DIR}/changelog.gz)
add_custom_target(ostrel_docs ALL DEPENDS ${OSTREL_DOC_BUILD_DIR}/ostrelo.1.gz ${OSTREL_DOC_BUILD_DIR}/changelog.gz)

install(FILES ${OSTREL_DOC_BUILD_DIR}/ostrelo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${OSTREL_DOC_BUILD_DIR}/user-guide.md ${PROJECT_SOURCE_DIR}/doc/copyright
              ${OSTREL_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${OSTREL_DOC_DIR})
